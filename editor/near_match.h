#pragma once
// Lines that would equal a fragment but for the case of ASCII letters or the
// blanks (spaces, tabs, a CR) around it: what a user who sees no line
// replaced most likely meant. Fed a line in pieces of any length, in the
// same bounded memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vask {

class NearMatch {
 public:
  explicit NearMatch(std::string_view fragment);
  bool active() const { return active_; }
  void feed(std::string_view lineBytes);
  // Whether the line fed since the last end nearly matched: a line equal to
  // the fragment (a CR before its line feed aside) is the run's to replace,
  // not a near one. Starts the next line.
  bool endLine();

 private:
  std::string fragment_;
  std::string exact_;
  bool active_ = false;
  enum class Phase { Leading, Matching, Trailing, Failed } phase_ = Phase::Leading;
  std::size_t matched_ = 0;
  std::size_t exactMatched_ = 0;
  enum class Exact { Matching, ThenCarriageReturn, Failed } exactPhase_ = Exact::Matching;
};

// The near lines of one file: how many, and the numbers of the first few,
// which a warning names.
struct NearLines {
  static constexpr std::size_t kNamed = 3;
  std::uint64_t count = 0;
  std::array<std::uint64_t, kNamed> first{};  // counted from 1

  void note(std::uint64_t lineNumber) {
    if (count < kNamed) first[count] = lineNumber;
    ++count;
  }
};

}  // namespace vask
