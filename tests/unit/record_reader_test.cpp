// The record's reader against its writer: a record of every kind of entry,
// cut at every byte, gives exactly the whole entries before the cut; and
// with the bytes after the cut replaced (a later entry written over an
// earlier one's flight, then cut off), never takes a torn entry for whole,
// nor a torn head's method for the one the run kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/state_folder.h"
#include "record/record_reader.h"
#include "record/run_record.h"

namespace vask {
namespace {
namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct Read {
  bool headRead = false;
  RecordHead head;
  std::vector<RecordEntry> entries;
  std::vector<std::uint64_t> ends;  // where each entry ends
  bool ended = false;
};

Read readRecord(const fs::path& path) {
  Read read;
  platform::EditTarget opened = platform::openForEditing(platform::toSystemPath(path.string()));
  EXPECT_EQ(opened.outcome, platform::EditOpen::Opened);
  RecordReader reader(opened.file);
  read.headRead = reader.readHead(read.head);
  if (!read.headRead) return read;
  RecordEntry entry;
  while (reader.next(entry)) {
    read.entries.push_back(entry);
    read.ends.push_back(reader.at());
  }
  read.ended = reader.ended();
  return read;
}

// One record of each kind of entry, made by the run's own writer.
std::string makeRecord(const fs::path& folder) {
  const fs::path state = folder / "state";
  fs::create_directories(state);
#ifdef _WIN32
  _putenv_s("LOCALAPPDATA", state.string().c_str());
#else
  setenv("XDG_STATE_HOME", state.string().c_str(), 1);
#endif
  auto file = [&](const char* name, std::uint64_t inode) {
    return FileOnRecord{platform::toSystemPath((folder / name).string()), platform::FileIdentity{7, inode, 0}, name};
  };
  startRecord("pages/", "html", "Insert into place from/to");
  EditLog& log = beginRewriteEntry(file("a.html", 1), 12);
  log.kept(3);
  log.inserted("new\n");
  log.removed(std::string("old\0line\n", 9));
  log.kept(0);
  endRewriteInMemory("abcold\0line\n", Digest{0x1234, 7});
  fileWritten();
  const std::string_view appended[] = {"\n", "text\n", "<!--marker-->"};
  recordAppend(file("b.html", 2), 40, appended);
  recordAppend(file("c.html", 3), 50, appended);  // the same piece, written once
  recordCreating(platform::toSystemPath((folder / "n0.html").string()), "n0.html");
  recordCreated(file("n0.html", 4), Digest{0x99, 20});
  EditLog& second = beginRewriteEntry(file("d.html", 5), 300);
  second.removed(std::string(300, 'r'));
  second.inserted("T\n");
  endRewriteInMemory(std::string(300, 'r'), Digest{0x55, 2});
  fileWritten();
  endRecord();
  for (const fs::directory_entry& entry : fs::directory_iterator(state / "vask"))
    if (entry.path().extension() == ".record") return readWhole(entry.path());
  return {};
}

TEST(RecordReader, ACutRecordGivesExactlyTheWholeEntriesBeforeTheCut) {
  const fs::path folder = fs::temp_directory_path() / ("vask-record-reader-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  const std::string record = makeRecord(folder);
  ASSERT_FALSE(record.empty());
  const fs::path cut = folder / "cut.record";
  writeWhole(cut, record);
  const Read whole = readRecord(cut);
  ASSERT_EQ(whole.entries.size(), 6u);
  EXPECT_TRUE(whole.ended);
  EXPECT_EQ(whole.head.folder, "pages/");
  EXPECT_EQ(whole.head.fileType, "html");
  EXPECT_EQ(whole.head.method, "Insert into place from/to");

  // A record of the version before reads as it was written (its head, its
  // end line end\n), and one made before the method was kept as well,
  // without it.
  const std::string methodLine = "method 25:Insert into place from/to\n";
  const std::size_t methodAt = record.find(methodLine);
  ASSERT_NE(methodAt, std::string::npos);
  const std::size_t endAt = record.rfind("end ");
  ASSERT_EQ(record.substr(0, 14), "vask-record 3\n");
  writeWhole(cut, "vask-record 2\n" + record.substr(14, methodAt - 14) +
                      record.substr(methodAt + methodLine.size(), endAt - methodAt - methodLine.size()) + "end\n");
  const Read older = readRecord(cut);
  EXPECT_TRUE(older.headRead);
  EXPECT_EQ(older.head.method, "");
  EXPECT_EQ(older.head.fileType, "html");
  EXPECT_EQ(older.entries.size(), 6u);
  EXPECT_TRUE(older.ended);
  EXPECT_EQ(whole.entries[1].kind, EntryKind::Appended);
  EXPECT_EQ(whole.entries[2].appendedAt, whole.entries[1].appendedAt);

  for (std::size_t length = 0; length < record.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    std::size_t wholeBefore = 0;
    while (wholeBefore < whole.ends.size() && whole.ends[wholeBefore] <= length) ++wholeBefore;
    // Cut there, then with every byte after it changed.
    std::string changed = record;
    for (std::size_t i = length; i < changed.size(); ++i) changed[i] = static_cast<char>(changed[i] ^ 0x01);
    for (const std::string& bytes : {record.substr(0, length), changed}) {
      writeWhole(cut, bytes);
      const Read read = readRecord(cut);
      ASSERT_EQ(read.entries.size(), wholeBefore);
      // A head read is all there, or without its method line (cut just
      // before it): never a method cut short.
      if (read.headRead && !read.head.method.empty()) {
        EXPECT_EQ(read.head.method, whole.head.method);
      }
      if (wholeBefore > 0) {
        EXPECT_EQ(read.head.method, whole.head.method);
      }
      for (std::size_t i = 0; i < wholeBefore; ++i) {
        EXPECT_EQ(read.entries[i].path.text(), whole.entries[i].path.text());
        EXPECT_EQ(read.entries[i].shown, whole.entries[i].shown);
        EXPECT_EQ(read.entries[i].newContent, whole.entries[i].newContent);
        EXPECT_EQ(read.entries[i].oldLength, whole.entries[i].oldLength);
      }
      EXPECT_FALSE(read.ended);
    }
  }
  // On Windows the process holds its state folder open to the end, and a
  // folder held open cannot be removed: what is left is the temporary
  // folder's to clear.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// A path longer than any limit a reader could set (a walk has no depth
// limit) is read whole, and the entry after it too.
TEST(RecordReader, APathOfAnyLengthIsReadWhole) {
  // Apart from the other test's folder, which may be in use at the same time.
  const fs::path folder =
      fs::temp_directory_path() / ("vask-record-reader-long-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder / "state");
#ifdef _WIN32
  _putenv_s("LOCALAPPDATA", (folder / "state").string().c_str());
#else
  setenv("XDG_STATE_HOME", (folder / "state").string().c_str(), 1);
#endif
  std::string longPath = (folder / "").string();
  while (longPath.size() <= (std::size_t{1} << 21)) longPath += std::string(250, 'd') + "/";
  longPath += "a.html";
  startRecord("pages/**/", "html", "Insert in the end");
  const std::string_view appended[] = {"\nT\n"};
  recordAppend(FileOnRecord{platform::recordedPath(longPath), platform::FileIdentity{7, 1, 0}, "a.html"}, 4, appended);
  recordAppend(FileOnRecord{platform::recordedPath("z.html"), platform::FileIdentity{7, 2, 0}, "z.html"}, 4, appended);
  endRecord();
  fs::path written;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder / "state" / "vask"))
    if (entry.path().extension() == ".record") written = entry.path();
  const fs::path copy = folder / "copy.record";
  writeWhole(copy, readWhole(written));
  const Read read = readRecord(copy);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].path.text(), longPath);
  EXPECT_EQ(read.entries[1].path.text(), "z.html");
  EXPECT_TRUE(read.ended);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace vask
