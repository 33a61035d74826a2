#include "editor/write_over.h"

namespace vask {
namespace {

template <typename WriteAll>
WriteOverOutcome writeOver(const platform::OpenFile& target, std::uint64_t length, WriteAll writeAll) {
  if (!platform::reserveSpace(target, 0, length)) return WriteOverOutcome::FailedUntouched;
  if (!writeAll()) return WriteOverOutcome::FailedTouched;
  if (!platform::truncateTo(target, length)) return WriteOverOutcome::FailedTouched;
  return WriteOverOutcome::Done;
}

}  // namespace

WriteOverOutcome writeOverFromFile(const platform::OpenFile& target, const platform::OpenFile& source,
                                   std::uint64_t length) {
  return writeOver(target, length, [&] {
    return platform::copyPrefix(source, target, length) == platform::CopyOutcome::Done;
  });
}

WriteOverOutcome writeOverFromPieces(const platform::OpenFile& target, std::span<const std::string_view> pieces) {
  std::uint64_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  return writeOver(target, length, [&] { return platform::writeAllAt(target, pieces, 0); });
}

}  // namespace vask
