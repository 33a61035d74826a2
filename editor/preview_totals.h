#pragma once
// What a preview adds up over its files, and the totals and warnings it
// writes after the last one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/job.h"

namespace vask {

// Files named one by one in a warning; more are counted.
constexpr std::size_t kNamedFiles = 10;

struct RegionToEnd {
  std::string name;
  std::uint64_t lines;
};

struct Totals {
  std::uint64_t found = 0;
  std::uint64_t changing = 0;
  std::uint64_t existing = 0;  // chain files there already, written over
  std::uint64_t removedLines = 0;
  std::uint64_t addedLines = 0;
  std::uint64_t textInsertions = 0;
  std::uint64_t nearMatches = 0;
  std::vector<RegionToEnd> regionsToEnd;  // the first kNamedFiles
  std::uint64_t moreRegionsToEnd = 0;
};

// The fragment whose lines a run looks for: without a line equal to it, a
// run changes nothing but the marker.
std::optional<std::string_view> soughtFragment(const Job& job);

void writeTotals(const Job& job, const Totals& totals);
void writeWarnings(const Job& job, const Totals& totals);

}  // namespace vask
