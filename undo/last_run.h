#pragma once
// The run `vask --undo` takes back, and `vask --show` shows: the newest
// record of a run that is not going on and still has a file to put back,
// with what an earlier undo stopped short already put back (or left).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/state_folder.h"
#include "record/record_reader.h"

namespace vask {

struct RecordToTakeBack {
  const platform::StateFolder* state = nullptr;
  std::string name;
  platform::OpenFile file;  // locked: a second undo waits for none, it finds it held
  RecordHead head;
  std::vector<bool> putBack;  // by entry: noted by an earlier undo
  std::uint64_t changed = 0;
  std::uint64_t created = 0;
  std::uint64_t noteAt = 0;  // where the next undo's note goes
  std::size_t earlier = 0;   // runs older than this one that can still be taken back
  bool ended = false;        // the run ended its record
};

// What is done with a record an undo stopped just before removing (every
// file put back or left, nothing in flight): an undo removes it then, not at
// the bound of the history; a look that writes nothing keeps it.
enum class FinishedRecord { Remove, Keep };

// None when no run is left to take back (a state folder never made holds
// none). A state folder or a record that cannot be read ends the process
// with status 2, saying which.
std::optional<RecordToTakeBack> findLastRecord(FinishedRecord finished);

// "The last run, at TIME, in the folder "F", file type "T", changed N files
// and created M files.", as the undo asks and the show heads its diffs; with
// the method named before "changed" where asked (the show's).
enum class MethodNamed { No, Yes };
std::string describedRun(const RecordToTakeBack& taken, MethodNamed named);

// The lines the undo adds under that one, each with its line end: the
// method, as the show's head names it, and the files still to put back,
// how many and the first few by name. A record that cannot be read ends
// the process with status 2.
std::string describedFiles(const RecordToTakeBack& taken);

}  // namespace vask
