#pragma once
// Applying the chosen method to one file, and the methods themselves.
#include <cstdint>
#include <string>
#include <string_view>

#include "dialogue/job_settings.h"
#include "editor/line_end_style.h"
#include "editor/line_rewrite.h"
#include "platform/files.h"

namespace vask {

// The text to insert, rendered once per run for both line-end styles.
void prepareInsertText();
const InsertLines& preparedInsertText();

// A file up to this length is read whole and edited in one pass; a longer one
// streams through the buffer and is copied back from the scratch file.
inline constexpr std::size_t kRewriteBufferSize = 1 << 20;

struct MethodNeeds {
  bool editsFoundFiles = false;  // the files the search finds are opened and written
  bool scratch = false;          // the rewrite goes through the scratch file
};
MethodNeeds needsOf(EditMethod method);

// Applies jobSettings.method to one found file, open for reading and writing
// (only for the methods that edit found files); name is how messages call it. The file is locked while it is edited and
// closed once written. A failure ends the process.
void processFile(platform::EditTarget& target, std::string_view name);

// Rewrites the file through the scratch file: a first pass applies the rule
// into the scratch file; the new content is then written over the file from
// memory when the file fitted in the buffer, or copied back (copyBack).
// extent: the file's, as seen under its lock.
void rewriteThroughScratch(platform::OpenFile& target, platform::FileExtent extent, std::string_view name,
                           RewriteRule rule);
void copyBack(std::string_view name, const platform::OpenFile& target, platform::FileExtent old,
              std::uint64_t length);

void appendText(platform::OpenFile& target, std::uint64_t oldLength, std::string_view name);
void overwriteFile(platform::OpenFile& target, platform::FileExtent old, std::string_view name);

// Creates the numbered files, building each name in nameBuffer.
inline constexpr std::int32_t kMaxChainNumber = 99;
void createChain(std::string& nameBuffer);

}  // namespace vask
