/*
 * Maps each MethodRewrite to what it needs of the run, through a table indexed by the enum's value
 * and checked at compile time. It also builds the RewriteRequest that a line-rule method rewrites
 * one file with. needsOf finds a method's row through methodRow, and requestFor takes its rule
 * from that same row.
 */
#include "editor/method_rewrites.h"

#include <cstddef>
#include <iterator>

namespace vask {
namespace {

struct RewriteRow {
  MethodRewrite rewrite;
  MethodNeeds needs;
};

// In the order of MethodRewrite's values.
constexpr RewriteRow kRewrites[] = {
    {MethodRewrite::Nothing, {}},
    {MethodRewrite::FirstLine, {.keepsEncoding = true, .rule = RewriteRule::InsertAtBeginning}},
    {MethodRewrite::EqualLines, {.keepsEncoding = true, .rule = RewriteRule::ReplaceEqualLines}},
    {MethodRewrite::Region, {.keepsEncoding = true, .rule = RewriteRule::ReplaceRegion}},
    {MethodRewrite::Append, {.keepsEncoding = true, .rule = std::nullopt}},
    // Written in UTF-8 whatever the file held; the new content waits in the
    // scratch file while the old is recorded.
    {MethodRewrite::WholeFile, {.scratch = true, .rule = std::nullopt}},
    {MethodRewrite::ChainFiles, {}},
};

// Rows are looked up by casting the enum to an index, so each row must sit at its own value and
// the last must be ChainFiles. A row out of order or missing fails to compile instead of silently
// returning another method's needs.
constexpr bool eachRowInOrder() {
  for (std::size_t index = 0; index < std::size(kRewrites); ++index)
    if (kRewrites[index].rewrite != static_cast<MethodRewrite>(index)) return false;
  return std::size(kRewrites) == static_cast<std::size_t>(MethodRewrite::ChainFiles) + 1;
}
static_assert(eachRowInOrder());

}  // namespace

const MethodNeeds& needsOf(EditMethod method) {
  return kRewrites[static_cast<std::size_t>(methodRow(method).rewrite)].needs;
}

RewriteRequest requestFor(const Job& job, const FileTexts& texts, NearMatch* nearMatch) {
  RewriteRequest request;
  // The optional is dereferenced unchecked, so only methods whose row holds a rule may be passed,
  // not Nothing, Append, WholeFile or ChainFiles.
  request.rule = *ruleOf(job.method);
  request.insertLines = texts.insertLines;
  switch (request.rule) {
    case RewriteRule::InsertAtBeginning:
      break;
    case RewriteRule::ReplaceEqualLines:
      request.replaceFragment = texts.replaceFragment;
      break;
    case RewriteRule::ReplaceRegion:
      request.fromFragment = texts.fromFragment;
      request.toFragment = texts.toFragment;
      break;
  }
  request.utf16Fragments = texts.utf16Fragments;
  request.nearMatch = nearMatch;
  request.noSecondMarker = job.choices.onlyChanged;
  return request;
}

}  // namespace vask
