#pragma once
// Applying the chosen method to one file, and the methods themselves.
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/line_end_style.h"

namespace vask {

// The text to insert, rendered once per run for both line-end styles.
void prepareInsertText();
const InsertLines& preparedInsertText();

// Applies jobSettings.method to the file at path; a failure ends the process.
void processFile(std::string& path);

// Rewrites the file through the scratch file: a first pass applies the
// method's line rule into the scratch file, copyBack writes it over the file.
void rewriteThroughScratch(std::string_view path);
void copyBack(std::string_view path, const platform::OpenFile& target, std::uint64_t oldLength,
              std::uint64_t length);

void appendText(std::string_view path);
void overwriteFile(std::string_view path);

// Creates the numbered files, building each name in nameBuffer.
inline constexpr std::int32_t kMaxChainNumber = 99;
void createChain(std::string& nameBuffer);

}  // namespace vask
