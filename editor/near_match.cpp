/*
 * Recognises, as bytes stream in, lines equal to a fragment once ASCII case and surrounding blanks
 * are ignored, but not equal to it exactly. Two state machines advance side by side on each byte:
 * one against the trimmed, lowercased fragment, one against the fragment as given. endLine reads
 * both results and resets them for the next line.
 */
#include "editor/near_match.h"

namespace vask {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

NearMatch::NearMatch(std::string_view fragment) : exact_(fragment), active_(true) {
  while (!fragment.empty() && isBlank(fragment.front())) fragment.remove_prefix(1);
  while (!fragment.empty() && isBlank(fragment.back())) fragment.remove_suffix(1);
  fragment_.reserve(fragment.size());
  for (char c : fragment) fragment_ += lower(c);
}

void NearMatch::feed(std::string_view lineBytes) {
  for (char c : lineBytes) {
    // Line feeds are skipped so that a piece ending with its line end can be fed as it is.
    if (c == '\n') continue;
    switch (exactPhase_) {
      case Exact::Matching:
        if (exactMatched_ < exact_.size() && c == exact_[exactMatched_]) {
          ++exactMatched_;
        } else {
          // A full exact match followed by a CR stays exact only if nothing else follows. For
          // example, with fragment "ab" and line "ab\r", the bytes go Matching, Matching, then
          // ThenCarriageReturn, and endLine counts the line as exact.
          exactPhase_ = exactMatched_ == exact_.size() && c == '\r' ? Exact::ThenCarriageReturn : Exact::Failed;
        }
        break;
      case Exact::ThenCarriageReturn:
        exactPhase_ = Exact::Failed;
        break;
      case Exact::Failed:
        break;
    }
    switch (phase_) {
      case Phase::Leading:
        if (isBlank(c)) break;
        phase_ = Phase::Matching;
        [[fallthrough]];
      case Phase::Matching:
        if (matched_ < fragment_.size() && lower(c) == fragment_[matched_]) {
          ++matched_;
        } else if (matched_ == fragment_.size() && isBlank(c)) {
          phase_ = Phase::Trailing;
        } else {
          phase_ = Phase::Failed;
        }
        break;
      case Phase::Trailing:
        if (!isBlank(c)) phase_ = Phase::Failed;
        break;
      case Phase::Failed:
        break;
    }
  }
}

bool NearMatch::endLine() {
  const bool matched = phase_ == Phase::Trailing || (phase_ == Phase::Matching && matched_ == fragment_.size()) ||
                       (phase_ == Phase::Leading && fragment_.empty());
  const bool exact = exactPhase_ != Exact::Failed && exactMatched_ == exact_.size();
  phase_ = Phase::Leading;
  matched_ = 0;
  exactPhase_ = Exact::Matching;
  exactMatched_ = 0;
  return matched && !exact;
}

}  // namespace vask
