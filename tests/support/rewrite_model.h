#pragma once
// A plain whole-buffer model of each rewriting rule, and a driver that runs the
// real streaming rewrite on in-memory files, for differential tests.
#include <optional>
#include <string>

#include "editor/line_rewrite.h"

namespace vask::testing {

struct ModelRequest {
  RewriteRule rule = RewriteRule::InsertAtBeginning;
  std::string text, fragment, from, to;
};

std::string modelRewrite(const std::string& file, const ModelRequest& request);

// The streaming rewrite's output, or nothing when it did not finish. The
// destination starts out holding staleContent, as a reused scratch file does.
// With toldSize the rewrite is told the input's size, as a file's is; where
// it then keeps the whole new content in memory, that must equal the output.
std::optional<std::string> streamRewrite(const std::string& input, const ModelRequest& request, std::size_t bufferSize,
                                         const std::string& staleContent = "", bool toldSize = false);

// What the streaming rewrite found, looking for lines near its fragment
// (the "from" one for a region).
RewriteFindings streamFindings(const std::string& input, const ModelRequest& request, std::size_t bufferSize);

}  // namespace vask::testing
