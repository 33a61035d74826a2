#pragma once
// The first pass of a rewrite: streams a file through one buffer into another
// file, applying a line rule, and ends the output with the marker. Every byte
// the rule does not change is passed through as it was, whatever its value;
// lines of any length are handled in the same bounded memory. A file in
// UTF-16 (told by its byte-order mark) is rewritten in UTF-16: its lines end
// at a line-feed code unit and are compared with the fragments in UTF-16, and
// the text, line ends and marker are written in its byte order.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "editor/line_end_style.h"
#include "editor/near_match.h"
#include "platform/files.h"
#include "record/edit_log.h"

namespace vask {

enum class RewriteRule { InsertAtBeginning, ReplaceEqualLines, ReplaceRegion };
// Every rule, in the order above: the random tests draw from it, so a rule
// added above and here is tested without anyone remembering to.
inline constexpr RewriteRule kEveryRewriteRule[] = {RewriteRule::InsertAtBeginning, RewriteRule::ReplaceEqualLines,
                                                    RewriteRule::ReplaceRegion};

enum class RegionState { Outside = 0, Entered = 1, Skipping = 2 };

// The fragments as a file in UTF-16 of one byte order holds them; none where
// a fragment is no valid UTF-8, which then matches no line there.
struct Utf16Fragments {
  std::optional<std::string> replace, from, to;
};
Utf16Fragments utf16FragmentsOf(std::string_view replace, std::string_view from, std::string_view to, Utf16Order order);

struct RewriteRequest {
  RewriteRule rule = RewriteRule::InsertAtBeginning;
  const InsertLines* insertLines = nullptr;
  std::string_view replaceFragment;  // ReplaceEqualLines
  std::string_view fromFragment;     // ReplaceRegion
  std::string_view toFragment;       // ReplaceRegion
  // The same fragments for files in UTF-16: [little-endian, big-endian].
  // Without them, a UTF-16 file's lines are compared as bytes.
  const Utf16Fragments* utf16Fragments = nullptr;
  // Told every change as it is made, when given.
  EditLog* edits = nullptr;
  // Given the lines of a UTF-8 file that the rule does not find, when given:
  // the lines near its fragment (the "from" one) go in the findings.
  NearMatch* nearMatch = nullptr;
  // A source whose last line is already the marker keeps it as its last line,
  // and gets no second one.
  bool noSecondMarker = false;
};

// What the rewrite found as it went, for what a run says after it.
struct RewriteFindings {
  // How often the text was put in: each line replaced, each region.
  std::uint64_t textInsertions = 0;
  // A region whose "to" line never came: the lines after its last "from"
  // line, every one of them gone.
  std::uint64_t linesToEnd = 0;
  NearLines nearLines;  // only when the request has a nearMatch
};

enum class IoOutcome { Done, ReadFailed, WriteFailed, Interrupted };

struct RewriteOutcome {
  IoOutcome outcome = IoOutcome::Done;
  std::uint64_t length = 0;        // bytes of the new content
  std::uint64_t sourceLength = 0;  // bytes read from the source
  RewriteFindings findings;
  // The whole new content as pieces, when it stayed all in memory (a source
  // that fitted in the buffer): it is then not written to the destination,
  // and the caller writes it where it goes. Empty when the new content is in
  // the destination. Valid until the next call, while the buffer and the
  // request's texts are unchanged.
  std::span<const std::string_view> newContent;
};

// The smallest buffer that can hold any line that might still equal one of
// the request's fragments, plus one byte.
std::size_t minimumRewriteBuffer(const RewriteRequest& request);

// Reads source from its start and writes the new content over destination from
// its start (the caller cuts destination to the returned length). Stops early,
// with Interrupted, when a stop signal is pending between two reads. A source
// whose size (sourceSize, when known) fits in the buffer is read in one read
// and its end taken from that size.
RewriteOutcome rewriteLines(const platform::OpenFile& source, const platform::OpenFile& destination,
                            const RewriteRequest& request, std::span<char> buffer, std::int64_t sourceSize = -1);

}  // namespace vask
