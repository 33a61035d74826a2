/*
 * Gives a whole-buffer model of each rewrite rule and drivers that push the same request through
 * the real streaming rewriteLines on temporary files, so that tests can compare the two.
 * modelRewrite chooses UTF-16 handling from the first two bytes. Otherwise it strips an optional
 * UTF-8 mark, takes the line end from the first line feed and walks the lines applying the rule;
 * every result ends with kMarker. streamRewrite records each edit the rewrite reports and checks
 * it against the input and the output. It returns a message string in place of the content when
 * they disagree. streamFindings runs the rewrite with a NearMatch and no edit log.
 */
#include "tests/support/rewrite_model.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "editor/markers.h"
#include "platform/unicode.h"

namespace vask::testing {

namespace {

// The same rules on a file in UTF-16: its bytes taken two at a time as code
// units of its byte order, whatever they hold (an odd last byte belongs to
// the last piece), and what is written put into UTF-16 of that order.
std::string modelRewriteUtf16(const std::string& file, const ModelRequest& request, Utf16Order order) {
  // Text that is written goes through Invalid::Replaced, while fragments to be matched use
  // Invalid::NoResult below.
  auto encode = [&](const std::string& text) { return *utf16Of(text, order, Invalid::Replaced); };
  // Whether the aligned code unit at byte offset at is the ASCII c, with its zero byte on the side
  // the order puts it. For example, a line feed is 0A 00 in little-endian and 00 0A in big-endian.
  // Callers keep at + 1 inside bytes.
  auto isUnitOf = [&](const std::string& bytes, std::size_t at, char c) {
    return order == Utf16Order::LittleEndian ? bytes[at] == c && bytes[at + 1] == '\0'
                                             : bytes[at] == '\0' && bytes[at + 1] == c;
  };
  // The two mark bytes are copied to out unchanged, and every offset below counts from the start
  // of body.
  const std::string body = file.substr(2);
  std::string out = file.substr(0, 2);
  // The line feeds: whole code units.
  std::vector<std::size_t> lineFeeds;
  // Stepping by two looks only at aligned units, so an odd trailing byte is never tested and stays
  // inside the last piece.
  for (std::size_t at = 0; at + 2 <= body.size(); at += 2)
    if (isUnitOf(body, at, '\n')) lineFeeds.push_back(at);
  // As in the UTF-8 path, only the first line decides, and a body with no line feed at all counts
  // as CR LF. For example, the units a, CR, LF put lineFeeds[0] at 4, and the unit at 2 is CR, so
  // crlf is true.
  bool crlf = lineFeeds.empty() || (lineFeeds[0] >= 2 && isUnitOf(body, lineFeeds[0] - 2, '\r'));
  const std::string lineEnd = encode(crlf ? "\r\n" : "\n");
  std::string textLine;
  // Each newline inside the inserted text becomes the file's line end before encoding, and one
  // more line end is added so that the text is always whole lines.
  for (char c : request.text) textLine += c == '\n' ? (crlf ? "\r\n" : "\n") : std::string(1, c);
  textLine = encode(textLine) + lineEnd;
  const std::string marker = encode(std::string(kMarker));

  // The body is left untouched, with a line end added after it even when it already ends in one,
  // then the marker.
  if (request.rule == RewriteRule::InsertAtBeginning) return out + textLine + body + lineEnd + marker;

  // A fragment that cannot be put into UTF-16 gives nullopt, and equal() then matches no line.
  auto inFile = [&](const std::string& fragment) { return utf16Of(fragment, order, Invalid::NoResult); };
  const std::optional<std::string> fragment = inFile(request.fragment), from = inFile(request.from),
                                   to = inFile(request.to);
  auto equal = [](const std::string& line, const std::optional<std::string>& text) { return text && line == *text; };
  RegionState region = RegionState::Outside;
  std::size_t start = 0;
  // Each index ends its line at lineFeeds[index]; index == lineFeeds.size() is the piece after the
  // last line feed, possibly empty, which is still taken as a line and given lineEnd.
  for (std::size_t index = 0;; ++index) {
    bool last = index == lineFeeds.size();
    std::string whole = last ? body.substr(start) : body.substr(start, lineFeeds[index] + 2 - start);
    std::string content = last ? whole : whole.substr(0, whole.size() - 2);
    // A trailing CR unit is dropped from content only, so lines compare by their text while whole
    // keeps its own ending.
    if (!last && content.size() >= 2 && isUnitOf(content, content.size() - 2, '\r')) content.resize(content.size() - 2);
    std::string asLine = last ? whole + lineEnd : whole;
    if (request.rule == RewriteRule::ReplaceEqualLines) {
      out += equal(content, fragment) ? textLine : asLine;
    } else {
      // The order of the two tests matters: a line equal to both from and to ends Outside and is
      // kept. The from line is replaced by the text once, the lines after it are skipped, and the
      // to line is kept. For example, a,X,b,Y,c from X to Y gives a, text, Y, c. A from with no
      // later to drops the rest.
      if (equal(content, from)) region = RegionState::Entered;
      if (equal(content, to)) region = RegionState::Outside;
      if (region == RegionState::Outside) out += asLine;
      if (region == RegionState::Entered) {
        out += textLine;
        region = RegionState::Skipping;
      }
    }
    if (last) break;
    start = lineFeeds[index] + 2;
  }
  return out + marker;
}

}  // namespace

std::string modelRewrite(const std::string& file, const ModelRequest& request) {
  // The UTF-16 marks are tested before the UTF-8 one; their first bytes differ, so at most one
  // test holds.
  if (file.starts_with("\xFF\xFE")) return modelRewriteUtf16(file, request, Utf16Order::LittleEndian);
  if (file.starts_with("\xFE\xFF")) return modelRewriteUtf16(file, request, Utf16Order::BigEndian);
  const std::string bom(kByteOrderMark);
  std::string body = file.starts_with(bom) ? file.substr(bom.size()) : file;
  std::string out = file.starts_with(bom) ? bom : "";
  std::size_t firstLineFeed = file.find('\n');
  // file and body hold the same bytes before the first line feed apart from the mark, so searching
  // file gives the same answer. An empty file or a one-line file with no line feed counts as CR
  // LF.
  bool crlf = firstLineFeed == std::string::npos || (firstLineFeed > 0 && file[firstLineFeed - 1] == '\r');
  std::string lineEnd = crlf ? "\r\n" : "\n";
  std::string textLine;
  for (char c : request.text) textLine += c == '\n' ? lineEnd : std::string(1, c);
  textLine += lineEnd;

  switch (request.rule) {
    case RewriteRule::InsertAtBeginning:
      return out + textLine + body + lineEnd + std::string(kMarker);
    case RewriteRule::ReplaceEqualLines:
    case RewriteRule::ReplaceRegion:
      break;  // line by line, below
  }

  RegionState region = RegionState::Outside;
  std::size_t start = 0;
  // Same walk as the UTF-16 loop, by byte offsets: a last piece after the final line feed is still
  // a line and gets lineEnd.
  for (;;) {
    std::size_t lineFeed = body.find('\n', start);
    bool last = lineFeed == std::string::npos;
    std::string whole = last ? body.substr(start) : body.substr(start, lineFeed + 1 - start);
    std::string content = last ? whole : whole.substr(0, whole.size() - 1);
    if (!last && !content.empty() && content.back() == '\r') content.pop_back();
    std::string asLine = last ? whole + lineEnd : whole;
    switch (request.rule) {
      case RewriteRule::InsertAtBeginning:  // returned above
        break;
      case RewriteRule::ReplaceEqualLines:
        out += content == request.fragment ? textLine : asLine;
        break;
      case RewriteRule::ReplaceRegion:
        if (content == request.from) region = RegionState::Entered;
        if (content == request.to) region = RegionState::Outside;
        if (region == RegionState::Outside) out += asLine;
        if (region == RegionState::Entered) {
          out += textLine;
          region = RegionState::Skipping;
        }
        break;
    }
    if (last) break;
    start = lineFeed + 1;
  }
  return out + std::string(kMarker);
}

namespace {

// A file in the system's temporary folder holding content, removed when the
// object goes; written and read back only through the platform's own calls,
// so the same test runs on every platform.
class TemporaryFile {
 public:
  // Any failure to create the file or to write the whole content aborts the test binary, since
  // nothing after it could be checked.
  explicit TemporaryFile(const std::string& content) {
    platform::ScratchCreation creation = platform::createPrivateScratchFile();
    file_ = std::move(creation.file);
    path_ = creation.path.text();
    std::string_view piece = content;
    if (!file_.isOpen() || !platform::writeAllAt(file_, std::span(&piece, 1), 0)) std::abort();
  }
  ~TemporaryFile() {
    // The handle is released before the path is removed, and a failed removal is ignored.
    file_ = platform::OpenFile();
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path_), ignored);
  }
  const platform::OpenFile& file() const { return file_; }

 private:
  std::string path_;
  platform::OpenFile file_;
};

// Every change the rewrite told, kept to be checked against the old and new
// content afterwards.
struct RecordedEdits final : EditLog {
  // A kept step carries only its length; inserted and removed steps carry their bytes.
  struct Step {
    char kind;  // 'k' kept, 'i' inserted, 'r' removed
    std::uint64_t length;
    std::string bytes;
  };
  std::vector<Step> steps;
  void kept(std::uint64_t length) override { steps.push_back({'k', length, {}}); }
  void inserted(std::string_view bytes) override { steps.push_back({'i', bytes.size(), std::string(bytes)}); }
  void removed(std::string_view bytes) override { steps.push_back({'r', bytes.size(), std::string(bytes)}); }

  // Empty when the steps lead from oldContent to newContent exactly, else
  // what went wrong.
  std::string mismatch(const std::string& oldContent, const std::string& newContent) const {
    // Two cursors walk the contents: kept advances both and demands equal bytes, inserted advances
    // only the new cursor, removed only the old one. For example, "ab" to "aXb" as kept 1,
    // inserted "X", kept 1 ends at 2 and 3, the two sizes.
    std::size_t atOld = 0, atNew = 0;
    for (const Step& step : steps) {
      switch (step.kind) {
        case 'k':
          if (atOld + step.length > oldContent.size() || atNew + step.length > newContent.size() ||
              oldContent.compare(atOld, step.length, newContent, atNew, step.length) != 0)
            return "kept bytes differ at old " + std::to_string(atOld);
          atOld += step.length;
          atNew += step.length;
          break;
        case 'i':
          // The bound test keeps compare from throwing; at the end of newContent a non-empty
          // insertion compares unequal.
          if (atNew > newContent.size() || newContent.compare(atNew, step.length, step.bytes) != 0)
            return "inserted bytes differ";
          atNew += step.length;
          break;
        default:
          if (atOld > oldContent.size() || oldContent.compare(atOld, step.length, step.bytes) != 0)
            return "removed bytes differ";
          atOld += step.length;
      }
    }
    // Steps that stop short would leave bytes of either content unaccounted for.
    if (atOld != oldContent.size() || atNew != newContent.size()) return "the edits do not cover both contents";
    return {};
  }
};

}  // namespace

std::optional<std::string> streamRewrite(const std::string& input, const ModelRequest& model, std::size_t bufferSize,
                                         const std::string& staleContent, bool toldSize) {
  InsertLines lines = renderInsertLines(model.text);
  // The fragments are converted for both UTF-16 orders up front, so the rewrite can match
  // whichever mark the input has.
  const Utf16Fragments utf16[2] = {utf16FragmentsOf(model.fragment, model.from, model.to, Utf16Order::LittleEndian),
                                   utf16FragmentsOf(model.fragment, model.from, model.to, Utf16Order::BigEndian)};
  RecordedEdits edits;
  RewriteRequest request{model.rule, &lines, model.fragment, model.from, model.to, utf16, &edits};
  // Buffers smaller than the rewrite's minimum are raised to it, so tests can ask for tiny sizes
  // without failing the call.
  std::vector<char> buffer(std::max(bufferSize, minimumRewriteBuffer(request)));
  TemporaryFile source(input);
  TemporaryFile destination(staleContent);
  RewriteOutcome outcome = rewriteLines(source.file(), destination.file(), request, buffer,
                                        toldSize ? static_cast<std::int64_t>(input.size()) : -1);
  if (outcome.outcome != IoOutcome::Done) return std::nullopt;
  auto checked = [&](std::string content) {
    std::string wrong = edits.mismatch(input, content);
    return wrong.empty() ? content : "the edit log is wrong: " + wrong;
  };
  // A non-empty newContent means the rewrite kept the result in memory, so the destination must
  // still hold exactly staleContent in both size and bytes.
  if (!outcome.newContent.empty()) {
    // Kept in memory: the destination must be as it was.
    std::string left(staleContent.size(), '\0');
    if (platform::sizeOf(destination.file()) != static_cast<std::int64_t>(staleContent.size()) ||
        platform::readFullyAt(destination.file(), left.data(), left.size(), 0) !=
            static_cast<std::int64_t>(left.size()) ||
        left != staleContent)
      return "the destination was written";
    std::string inMemory;
    for (std::string_view piece : outcome.newContent) inMemory += piece;
    if (inMemory.size() != outcome.length) return "length " + std::to_string(outcome.length) + " of " + inMemory;
    return checked(inMemory);
  }
  // Only outcome.length bytes are read from the start, so stale bytes past the new end are never
  // taken as output.
  std::string content(outcome.length, '\0');
  if (platform::readFullyAt(destination.file(), content.data(), content.size(), 0) !=
      static_cast<std::int64_t>(content.size()))
    return std::nullopt;
  return checked(content);
}

RewriteFindings streamFindings(const std::string& input, const ModelRequest& model, std::size_t bufferSize) {
  InsertLines lines = renderInsertLines(model.text);
  // The near search looks for the from line of a region and the fragment otherwise; no UTF-16
  // fragments and no edit log are given.
  NearMatch near(model.rule == RewriteRule::ReplaceRegion ? model.from : model.fragment);
  RewriteRequest request{model.rule, &lines, model.fragment, model.from, model.to, nullptr, nullptr, &near};
  std::vector<char> buffer(std::max(bufferSize, minimumRewriteBuffer(request)));
  TemporaryFile source(input);
  TemporaryFile destination("");
  // Without a told size, as in the default call; an unfinished rewrite yields textInsertions with
  // all bits set and no near lines.
  RewriteOutcome outcome = rewriteLines(source.file(), destination.file(), request, buffer);
  // A rewrite that did not finish found nothing whole.
  return outcome.outcome == IoOutcome::Done ? outcome.findings
                                            : RewriteFindings{.textInsertions = ~0u, .linesToEnd = 0, .nearLines = {}};
}

}  // namespace vask::testing
