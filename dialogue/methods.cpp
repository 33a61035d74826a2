/*
 * Keeps one row per edit method in an array indexed by the method's number, with a compile-time
 * check that the index and the number agree. Looks a row up by method, or a method by the name or
 * digit --method takes.
 */
#include "dialogue/methods.h"

#include <cstddef>
#include <iterator>

namespace vask {
namespace {

// In the order of their numbers, which the method menu and --method take.
constexpr MethodRow kMethods[] = {
    {EditMethod::None, "", "", MethodTakes::Nothing, MethodRewrite::Nothing, MethodCounts::Files},
    {EditMethod::InsertAtBeginning, "Insert in the beginning", "begin", MethodTakes::Nothing, MethodRewrite::FirstLine,
     MethodCounts::Files},
    {EditMethod::InsertAtEnd, "Insert in the end", "end", MethodTakes::Nothing, MethodRewrite::Append,
     MethodCounts::Files},
    {EditMethod::InsertIntoPlace, "Insert into place", "line", MethodTakes::Fragment, MethodRewrite::EqualLines,
     MethodCounts::LinesReplaced},
    {EditMethod::InsertIntoPlaceFromFile, "Insert into place (use file)", "line-from-file",
     MethodTakes::FragmentFromFile, MethodRewrite::EqualLines, MethodCounts::LinesReplaced},
    {EditMethod::InsertFromTo, "Insert into place from/to", "region", MethodTakes::FromTo, MethodRewrite::Region,
     MethodCounts::RegionsReplaced},
    {EditMethod::ReplaceFiles, "Replace files", "replace", MethodTakes::Nothing, MethodRewrite::WholeFile,
     MethodCounts::Files},
    {EditMethod::CreateChain, "Create chain of files", "chain", MethodTakes::Chain, MethodRewrite::ChainFiles,
     MethodCounts::ChainFiles},
};

// True only when row i holds method i for every i and the last row is kLastMethod's. The
// static_assert then guarantees that methodRow's plain index reaches the right row.
constexpr bool eachRowAtItsNumber() {
  for (std::size_t index = 0; index < std::size(kMethods); ++index)
    if (kMethods[index].method != static_cast<EditMethod>(index)) return false;
  return std::size(kMethods) == static_cast<std::size_t>(kLastMethod) + 1;
}
static_assert(eachRowAtItsNumber());

}  // namespace

const MethodRow& methodRow(EditMethod method) {
  // Every method named, so that the compiler points a new one here: it
  // needs its row above.
  switch (method) {
    case EditMethod::None:
    case EditMethod::InsertAtBeginning:
    case EditMethod::InsertAtEnd:
    case EditMethod::InsertIntoPlace:
    case EditMethod::InsertIntoPlaceFromFile:
    case EditMethod::InsertFromTo:
    case EditMethod::ReplaceFiles:
    case EditMethod::CreateChain:
      break;
  }
  // Precondition: method is one of the values named above; the compile-time check makes this index
  // that method's row.
  return kMethods[static_cast<std::size_t>(method)];
}

std::optional<EditMethod> methodNamed(std::string_view name) {
  // Starts at 1, so None is never returned, not for an empty name nor for "0".
  for (std::size_t index = 1; index < std::size(kMethods); ++index) {
    const MethodRow& row = kMethods[index];
    // Matches the option name or the row's one digit: "5" and "region" both give InsertFromTo.
    // Only single characters count as digits, so "05" matches nothing.
    if (name == row.optionName || (name.size() == 1 && name[0] == static_cast<char>('0' + index))) return row.method;
  }
  // An unknown or empty name gives no method.
  return std::nullopt;
}

}  // namespace vask
