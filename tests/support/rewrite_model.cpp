#include "tests/support/rewrite_model.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "editor/markers.h"

namespace vask::testing {

std::string modelRewrite(const std::string& file, const ModelRequest& request) {
  const std::string bom(kByteOrderMark);
  std::string body = file.starts_with(bom) ? file.substr(bom.size()) : file;
  std::string out = file.starts_with(bom) ? bom : "";
  std::size_t firstLineFeed = file.find('\n');
  bool crlf = firstLineFeed == std::string::npos || (firstLineFeed > 0 && file[firstLineFeed - 1] == '\r');
  std::string lineEnd = crlf ? "\r\n" : "\n";
  std::string textLine;
  for (char c : request.text) textLine += c == '\n' ? lineEnd : std::string(1, c);
  textLine += lineEnd;

  if (request.rule == RewriteRule::InsertAtBeginning) return out + textLine + body + lineEnd + std::string(kMarker);

  RegionState region = RegionState::Outside;
  std::size_t start = 0;
  for (;;) {
    std::size_t lineFeed = body.find('\n', start);
    bool last = lineFeed == std::string::npos;
    std::string whole = last ? body.substr(start) : body.substr(start, lineFeed + 1 - start);
    std::string content = last ? whole : whole.substr(0, whole.size() - 1);
    if (!last && !content.empty() && content.back() == '\r') content.pop_back();
    std::string asLine = last ? whole + lineEnd : whole;
    if (request.rule == RewriteRule::ReplaceEqualLines) {
      out += content == request.fragment ? textLine : asLine;
    } else {
      if (content == request.from) region = RegionState::Entered;
      if (content == request.to) region = RegionState::Outside;
      if (region == RegionState::Outside) out += asLine;
      if (region == RegionState::Entered) {
        out += textLine;
        region = RegionState::Skipping;
      }
    }
    if (last) break;
    start = lineFeed + 1;
  }
  return out + std::string(kMarker);
}

namespace {

platform::OpenFile memoryFile(const std::string& content) {
  platform::OpenFile file(memfd_create("vask-test", 0));
  if (!file.isOpen() ||
      pwrite(file.descriptor(), content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
    std::abort();
  return file;
}

}  // namespace

std::optional<std::string> streamRewrite(const std::string& input, const ModelRequest& model, std::size_t bufferSize,
                                         const std::string& staleContent, bool toldSize) {
  InsertLines lines = renderInsertLines(model.text);
  RewriteRequest request{model.rule, &lines, model.fragment, model.from, model.to};
  std::vector<char> buffer(std::max(bufferSize, minimumRewriteBuffer(request)));
  platform::OpenFile source = memoryFile(input);
  platform::OpenFile destination = memoryFile(staleContent);
  RewriteOutcome outcome =
      rewriteLines(source, destination, request, buffer, toldSize ? static_cast<std::int64_t>(input.size()) : -1);
  if (outcome.outcome != IoOutcome::Done) return std::nullopt;
  std::string content(outcome.length, '\0');
  if (pread(destination.descriptor(), content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()))
    return std::nullopt;
  if (!outcome.newContent.empty()) {
    std::string inMemory;
    for (std::string_view piece : outcome.newContent) inMemory += piece;
    if (inMemory != content) return "kept in memory: " + inMemory;
  }
  return content;
}

}  // namespace vask::testing
