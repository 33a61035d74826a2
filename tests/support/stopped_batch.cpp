/*
 * Prepares the folder of a stopped batch and checks it afterwards with gtest expectations. Both
 * use the same names, p0.txt upward, counted by kStoppedBatchFiles.
 */
#include "tests/support/stopped_batch.h"

#include <gtest/gtest.h>

#include "tests/support/vask_process.h"

namespace vask::testing {

namespace fs = std::filesystem;

void writeStoppedBatch(const fs::path& folder, const std::string& page) {
  fs::create_directory(folder / "tmp");
  for (int n = 0; n < kStoppedBatchFiles; ++n) writeFile(folder / ("p" + std::to_string(n) + ".txt"), page);
}

void expectEveryFileWhole(const fs::path& folder, const std::string& page, const std::string& edited) {
  int editedCount = 0;
  for (int n = 0; n < kStoppedBatchFiles; ++n) {
    std::string content = readFile(folder / ("p" + std::to_string(n) + ".txt"));
    // A file holding neither the page nor the edited text fails here and is not counted.
    EXPECT_TRUE(content == page || content == edited) << "p" << n << " is half written";
    editedCount += content == edited;
  }
  EXPECT_GE(editedCount, 2);
  EXPECT_TRUE(fs::is_empty(folder / "tmp")) << "the scratch file was left behind";
}

}  // namespace vask::testing
