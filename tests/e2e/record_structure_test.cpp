// A record read for what it is: whether it is settled, and where an entry,
// a flight or an undo's note ends, is told by its own lengths and digests,
// never by bytes a file's content can hold too. A record changed at any
// byte or cut at any length never puts one file's content into another; a
// file changed by hand after a kill is left as it is; a start that repairs,
// killed at any call, is finished by the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

const std::string kInsert = chooseMethod(1) + typeText("T") + kRunAndQuit;

std::string inserted(const std::string& old) { return "T\n" + old + "\n" + kMarker; }

Files insertedInto(const Files& before) {
  Files after;
  for (const auto& [name, content] : before) after[name] = inserted(content);
  return after;
}

struct Faulty {
  VaskRun run;
  bool reached = false;  // the fault's call was made
  int calls = 0;         // the calls it made, as the shim logged them
};

// The fault-injecting vask in folder; fault empty: none.
Faulty runFaulty(const fs::path& folder, const std::string& input, const std::string& fault,
                 const std::vector<std::string>& arguments = {}) {
  VaskOptions options;
  options.binary = VASK_FAULTY_BINARY;
  options.arguments = arguments;
  const fs::path log = folder.parent_path() / (folder.filename().string() + ".calls");
  options.environment = {"VASK_FAULT_LOG=" + log.string()};
  if (!fault.empty()) options.environment.push_back("VASK_FAULT=" + fault);
  fs::remove(log);
  Faulty faulty{runVask(folder, input, options), false, 0};
  const std::string calls = readFile(log);
  faulty.reached = calls.find(" fault\n") != std::string::npos;
  for (char c : calls) faulty.calls += c == '\n';
  return faulty;
}

VaskRun undo(const fs::path& folder) {
  VaskOptions options;
  options.arguments = {"--undo"};
  return runVask(folder, "y\n", options);
}

void freshFolder(const fs::path& folder, const Files& files) {
  fs::remove_all(folder);
  fs::remove_all(currentStateHome() / "vask");
  fs::create_directories(folder);
  for (const auto& [name, content] : files) writeFile(folder / name, content);
}

std::vector<std::string> stateFiles() {
  std::vector<std::string> names;
  if (!fs::exists(currentStateHome() / "vask")) return names;
  for (const auto& entry : fs::directory_iterator(currentStateHome() / "vask"))
    if (entry.path().filename() != "lock") names.push_back(entry.path().filename().string());
  return names;
}

// Every file holds its old or its new content, and the folder holds no
// other file: nothing was written where no entry names it.
void expectOldOrNew(const fs::path& folder, const Files& before, const Files& after, const std::string& output) {
  std::map<std::string, std::string> now = readTree(folder);
  for (const auto& [name, content] : now) {
    ASSERT_TRUE(before.contains(name)) << name << " was made:\n" << output;
    EXPECT_TRUE(content == before.at(name) || content == after.at(name))
        << name << " holds neither its old nor its new content:\n"
        << output;
  }
  EXPECT_EQ(now.size(), before.size()) << output;
}

void expectTakenBack(const fs::path& folder, const Files& before) {
  const VaskRun taken = undo(folder);
  EXPECT_EQ(taken.status, 0) << taken.output;
  for (const auto& [name, content] : before) EXPECT_EQ(readFile(folder / name), content) << name << taken.output;
  EXPECT_TRUE(stateFiles().empty()) << "left in the state folder: " << stateFiles().front();
}

// Old contents ending as a record's own lines end: the end line of the
// version before and of this one, an entry's closing line, an undo's note.
const Files kEndingAsARecord = {
    {"a.txt", "x\nend\n"},
    {"b.txt", "puts 'a long weekend'\nend\n"},
    {"c.txt", "y\nend 186 9f55af54dafb4d8f\n"},
    {"d.txt", "z\n=41 3ab6c071d28a51bb 81 2d56afabff84d932\n"},
    {"e.txt", "w\nu 0 0123456789abcdef 0123456789abcdef\n"},
};

// The old content of the file being written is the record's last bytes
// while it is written: a kill at any call leaves a record that the next
// start takes for cut off, and the undo then gives every file back.
TEST(RecordStructure, AKillAtEachCallOfARunOverFilesEndingAsARecordIsRepairedAndTakenBack) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "work";
  // And one ending with the very last line of a record of such a run.
  Files before = kEndingAsARecord;
  freshFolder(folder, before);
  ASSERT_EQ(runVask(folder, kInsert).status, 0);
  const std::string record = readFile(recordsIn(currentStateHome()).at(0));
  before["f.txt"] = "v\n" + record.substr(record.rfind('\n', record.size() - 2) + 1);
  const Files after = insertedInto(before);
  for (int index = 0;; ++index) {
    ASSERT_LT(index, 400) << "the sweep does not end";
    SCOPED_TRACE("killed at call " + std::to_string(index));
    freshFolder(folder, before);
    const Faulty killed = runFaulty(folder, kInsert, std::to_string(index) + ":kill");
    if (!killed.reached) break;
    const VaskRun start = runVask(folder, "~");
    EXPECT_EQ(start.status, 0) << start.output;
    expectOldOrNew(folder, before, after, start.output);
    expectTakenBack(folder, before);
    if (::testing::Test::HasFailure()) return;
  }
}

// Each byte changed to another: a digit to the next, any other byte by its
// lowest bit.
char changed(char c) {
  if (c >= '0' && c <= '9') return c == '9' ? '0' : static_cast<char>(c + 1);
  return static_cast<char>(c ^ 0x01);
}

// Whether at lies inside a path of the record, after its first byte: any of
// its bytes changed, or a cut there, leaves the same entry not whole, so a
// sweep takes every 8th.
bool inPath(const std::string& record, std::size_t at, const std::string& path) {
  for (std::size_t found = record.find(path); found != std::string::npos; found = record.find(path, found + 1))
    if (at > found && at < found + path.size()) return true;
  return false;
}

// The record (or its part from `from`) changed at every byte, and cut at
// every length (every 8th inside path); each time, the files set as they
// were and `then` run.
template <typename Then>
void everyByteAndLength(const fs::path& folder, const fs::path& recordPath, const std::string& record, std::size_t from,
                        const Files& files, Then then) {
  const std::string path = folder.string();
  for (std::size_t at = from; at < 2 * record.size() - from; ++at) {
    const std::size_t place = at < record.size() ? at : at - record.size() + from;
    if (place % 8 != 0 && inPath(record, place, path)) continue;
    // Under Wine a run takes a good part of a second: every 16th there.
    if (kUnderWine && place % 16 != 0) continue;
    std::string damaged = record;
    if (at < record.size()) {
      damaged[at] = changed(damaged[at]);
    } else {
      damaged.resize(at - record.size() + from);
    }
    SCOPED_TRACE(at < record.size() ? "byte " + std::to_string(at) + " changed"
                                    : "cut to " + std::to_string(damaged.size()) + " bytes");
    fs::remove_all(currentStateHome() / "vask");
    fs::create_directories(recordPath.parent_path());
    writeFile(recordPath, damaged);
    for (const auto& [name, content] : files) writeFile(folder / name, content);
    then(damaged);
    if (::testing::Test::HasFailure()) return;
  }
}

const Files kThree = {{"a.txt", "a\n"}, {"b.txt", "bb\nbb\n"}, {"c.txt", "ccc\n"}};

TEST(RecordStructure, ARecordChangedAtAnyByteOrCutNeverPutsBackAnotherFile) {
  const Files after = insertedInto(kThree);
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "work";
  freshFolder(folder, kThree);
  ASSERT_EQ(runVask(folder, kInsert).status, 0);
  const std::vector<fs::path> records = recordsIn(currentStateHome());
  ASSERT_EQ(records.size(), 1u);
  const std::string record = readFile(records[0]);
  everyByteAndLength(folder, records[0], record, 0, after, [&](const std::string&) {
    const VaskRun taken = undo(folder);
    expectOldOrNew(folder, kThree, after, taken.output);
    EXPECT_TRUE(taken.status == 0 || taken.status == 1 || taken.status == 2) << taken.output;
    // A damaged entry is refused whole, with the record named.
    if (taken.output.find("it is damaged") != std::string::npos) {
      EXPECT_EQ(taken.status, 2);
      for (const auto& [name, content] : after) EXPECT_EQ(readFile(folder / name), content) << name;
    }
  });
}

// A record written by the vask before (vask-record 2, its end line end\n) is
// read, and added to, in its own layout: an undo killed while it puts back
// the second file leaves its notes so, the next start finishes that file,
// and the next undo puts back the rest.
TEST(RecordStructure, ARecordOfTheVersionBeforeIsTakenBackInItsOwnLayout) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "work";
  for (int index = 0;; ++index) {
    ASSERT_LT(index, 200) << "no kill leaves a note with its flight";
    freshFolder(folder, kThree);
    ASSERT_EQ(runVask(folder, kInsert).status, 0);
    const fs::path recordPath = recordsIn(currentStateHome()).at(0);
    std::string record = readFile(recordPath);
    ASSERT_TRUE(record.starts_with("vask-record 3\n"));
    record = "vask-record 2\n" + record.substr(14, record.rfind("end ") - 14) + "end\n";
    writeFile(recordPath, record);
    ASSERT_TRUE(runFaulty(folder, "y\n", std::to_string(index) + ":kill", {"--undo"}).reached);
    const std::string noted = readFile(recordPath);
    if (!noted.starts_with(record + "u 0\nu 1\nF ")) continue;
    EXPECT_EQ(noted.find("end "), std::string::npos) << noted;
    const VaskRun start = runVask(folder, "~");
    EXPECT_EQ(start.status, 0) << start.output;
    // Settled in the layout it was written in: b.txt untouched, its note
    // gone; or put back, its note kept.
    const std::string settled = readFile(recordPath);
    EXPECT_TRUE(settled == record + "u 0\nend\n" || settled == record + "u 0\nu 1\nend\n") << settled;
    expectTakenBack(folder, kThree);
    return;
  }
}

// An undo killed while it puts back the second of three files leaves two
// notes, the last with its flight; every byte after the run's end line
// changed, and every cut, then a start and an undo: no file gets another's
// content, and none is written from a note that does not name it.
TEST(RecordStructure, AnUndosNotesChangedAtAnyByteOrCutNeverPutBackAnotherFile) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const Files after = insertedInto(kThree);
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "work";
  std::string record;
  Files left;
  for (int index = 0; record.empty(); ++index) {
    ASSERT_LT(index, 200) << "no kill leaves a note with its flight";
    freshFolder(folder, kThree);
    ASSERT_EQ(runVask(folder, kInsert).status, 0);
    ASSERT_TRUE(runFaulty(folder, "y\n", std::to_string(index) + ":kill", {"--undo"}).reached);
    const std::string now = readFile(recordsIn(currentStateHome()).at(0));
    if (now.find("\nu 1 ") != std::string::npos && now.find("\nF ", now.find("\nu 1 ")) != std::string::npos) {
      record = now;
      left = {{"a.txt", readFile(folder / "a.txt")},
              {"b.txt", readFile(folder / "b.txt")},
              {"c.txt", readFile(folder / "c.txt")}};
    }
  }
  const fs::path recordPath = recordsIn(currentStateHome()).at(0);
  const std::size_t notes = record.find("\nend ") + 1;
  ASSERT_GT(notes, 0u);
  everyByteAndLength(folder, recordPath, record, notes, left, [&](const std::string& damaged) {
    const VaskRun start = runVask(folder, "~");
    expectOldOrNew(folder, kThree, after, start.output);
    if (start.output.find("it is damaged") != std::string::npos) {
      for (const auto& [name, content] : left) EXPECT_EQ(readFile(folder / name), content) << name;
    }
    // The undo after it reads the notes the start kept or settled: every
    // 4th, as the start's reads of them are the same.
    if (damaged.size() % 4 != 0) return;
    const VaskRun taken = undo(folder);
    expectOldOrNew(folder, kThree, after, taken.output);
  });
}

// A kill while a file is written over, then the file changed by hand before
// the next start: the start names it and leaves it, even a --show; the undo
// leaves it too and puts back the others.
TEST(RecordStructure, AFileChangedByHandAfterAKillIsLeftAndNamed) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const std::string page = pageOfLines(3 * 4096 + 100);
  const Files before = {{"a.txt", "a\n"}, {"b.txt", page}};
  const std::string text(5000, 'T');
  const std::string setup = chooseMethod(1) + typeText(text) + kRunAndQuit;
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "work";
  struct Case {
    const char* name;
    std::string fault;  // torn: the write of b.txt cut at its first page boundary
    std::string mine;   // what b.txt is changed to
  };
  const Case cases[] = {
      {"untouched, then rewritten", "kill", "mine\n"},
      {"torn, then a byte of its old part changed", "torn1:pwritev", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool found = false;
    for (int index = 0; !found; ++index) {
      ASSERT_LT(index, 100) << "no call of the run cuts off the write of b.txt";
      freshFolder(folder, before);
      const Faulty killed = runFaulty(folder, setup, std::to_string(index) + ":" + c.fault);
      ASSERT_TRUE(killed.reached);
      const std::string now = readFile(folder / "b.txt");
      const std::vector<fs::path> records = recordsIn(currentStateHome());
      found = readFile(folder / "a.txt") != "a\n" && now != text + "\n" + page + "\n" + kMarker &&
              (c.fault == "kill" || now != page) && !records.empty() &&
              readFile(records[0]).find("/b.txt ") != std::string::npos;
    }
    std::string mine = c.mine;
    if (mine.empty()) {
      mine = readFile(folder / "b.txt");
      mine[mine.size() - 20] = 'X';
    }
    writeFile(folder / "b.txt", mine);
    VaskOptions show;
    show.arguments = {"--show"};
    const VaskRun shown = runVask(folder, "", show);
    EXPECT_NE(shown.output.find("The last run was cut off while writing b.txt, and b.txt has changed since: it is "
                                "left as it is.\n"),
              std::string::npos)
        << shown.output;
    EXPECT_EQ(readFile(folder / "b.txt"), mine);
    const VaskRun taken = undo(folder);
    EXPECT_EQ(taken.status, 1) << taken.output;
    EXPECT_NE(taken.output.find("Left as it is: b.txt has changed since that run"), std::string::npos) << taken.output;
    EXPECT_EQ(readFile(folder / "a.txt"), "a\n");
    EXPECT_EQ(readFile(folder / "b.txt"), mine);
  }
}

// The nested sweep over a streamed file, whose repair rebuilds it from the
// scratch file beside the record: the run killed at the calls that leave a
// start work to do, then that start killed at each of its calls, then a
// clean start and an undo: the file as before, nothing left behind.
TEST(RecordStructure, AStartRepairingAStreamedFileKilledAtEachCallIsFinishedByTheNext) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of the POSIX calls");
  const std::string large = pageOfLines((1 << 20) + 2 * 4096 + 100);
  const Files before = {{"a.txt", "a\n"}, {"big.txt", large}};
  const Files after = insertedInto(before);
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "work";
  // The first of the run's kills whose start repairs big.txt from the
  // scratch file: the later ones leave the same work.
  int repairs = 0;
  for (int first = 0; repairs < 1; ++first) {
    ASSERT_LT(first, 400) << "the sweep does not end";
    freshFolder(folder, before);
    if (!runFaulty(folder, kInsert, std::to_string(first) + ":kill").reached) break;
    const Faulty probe = runFaulty(folder, "~", "");
    if (probe.run.output.find("cut off while writing big.txt;") == std::string::npos) continue;
    ++repairs;
    // Every call of its first and last twelve, where it reads the record
    // and where it settles and removes; every 4th between, where it copies.
    for (int index = 0; index < probe.calls; index += index < 12 || index >= probe.calls - 12 ? 1 : 4) {
      SCOPED_TRACE("run killed at call " + std::to_string(first) + ", its start at call " + std::to_string(index));
      freshFolder(folder, before);
      ASSERT_TRUE(runFaulty(folder, kInsert, std::to_string(first) + ":kill").reached);
      const Faulty start = runFaulty(folder, "~", std::to_string(index) + ":kill");
      if (!start.reached) break;
      const VaskRun next = runVask(folder, "~");
      EXPECT_EQ(next.status, 0) << next.output;
      expectOldOrNew(folder, before, after, next.output);
      for (const std::string& name : stateFiles()) EXPECT_FALSE(name.ends_with(".scratch")) << name;
      expectTakenBack(folder, before);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vask::testing
