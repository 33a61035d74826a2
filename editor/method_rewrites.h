#pragma once
// What each kind of method (dialogue/methods.h's MethodRewrite) needs of the
// run, and the request a line rule rewrites a file with: the run, its preview
// and --must-match all take them from here, so that none rewrites a file
// otherwise than the others.
#include <optional>

#include "dialogue/job.h"
#include "dialogue/methods.h"
#include "editor/file_charset.h"
#include "editor/line_rewrite.h"
#include "editor/near_match.h"

namespace vask {

struct MethodNeeds {
  bool scratch = false;        // the new content is kept in the scratch file first
  bool keepsEncoding = false;  // what it writes into a file is in the file's own encoding
  std::optional<RewriteRule> rule;
};
const MethodNeeds& needsOf(EditMethod method);

// The line rule a method rewrites with; none for the methods that do not.
inline std::optional<RewriteRule> ruleOf(EditMethod method) { return needsOf(method).rule; }

// The request the job's line rule rewrites one file with (the method must
// have one): its texts as that file gets them, the lines near the fragment
// looked at when nearMatch is given, and no second marker under
// --only-changed. The caller adds where the changes are told.
RewriteRequest requestFor(const Job& job, const FileTexts& texts, NearMatch* nearMatch);

}  // namespace vask
