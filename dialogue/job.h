#pragma once
// One run's values, as the menus or the command line set them. The run, its
// preview and its record are given a Job and never look at where a value
// came from.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogue/job_settings.h"

namespace vask {

// How a run goes, beside what it does: set by the command line only.
struct RunChoices {
  bool preview = false;           // the diff first, then "Edit these files (y/n)?"
  bool yes = false;               // every question answered y
  bool batch = false;             // no menus, nothing read, no key waited for
  bool mustMatch = false;         // nothing written when nothing matched
  bool onlyChanged = false;       // a file the method leaves as it is stays untouched
  bool editBinary = false;        // binary files edited, not skipped
  bool honourIgnoreFiles = true;  // .gitignore files under a tree's walk
  bool fromCommandLine = false;   // some value was given as an option
};

struct Job {
  EditMethod method = EditMethod::None;
  std::string directory;
  std::vector<std::string> fileTypes;  // one at the menus; a list from --type
  std::string insertText;
  std::string replaceFragment;
  std::string fromFragment;
  std::string toFragment;
  std::string chainName;
  std::int32_t chainCount = 0;
  RunChoices choices;
};

Job jobOf(const JobSettings& settings, const RunChoices& choices);

// The file types as the summary and the record show them: "html,htm".
std::string fileTypesText(const Job& job);

}  // namespace vask
