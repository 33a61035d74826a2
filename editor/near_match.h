#pragma once
// Lines that would equal a fragment but for the case of ASCII letters or the
// blanks (spaces, tabs, a CR) around it: what a user who sees no line
// replaced most likely meant. Fed a line in pieces of any length, in the
// same bounded memory.
#include <cstddef>
#include <string>
#include <string_view>

namespace vask {

class NearMatch {
 public:
  explicit NearMatch(std::string_view fragment);
  bool active() const { return active_; }
  void feed(std::string_view lineBytes);
  // Whether the line fed since the last end matched; starts the next line.
  bool endLine();

 private:
  std::string fragment_;
  bool active_ = false;
  enum class Phase { Leading, Matching, Trailing, Failed } phase_ = Phase::Leading;
  std::size_t matched_ = 0;
};

}  // namespace vask
