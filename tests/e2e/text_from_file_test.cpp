// The text to insert and the line to replace read from a file: its line
// ends, a byte-order mark, UTF-16 turned into UTF-8, what does not fit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// Picks which value the invalid file is offered for in the last test: the text to insert, or the
// fragment to replace.
enum class TextTarget { InsertText, ReplaceFragment };

// Every expected file content in this document ends with this marker after the edited text.
const std::string M = kMarker;
// The UTF-8 byte-order mark; the "byte-order mark left out" case expects these three bytes to be
// gone from the inserted text.
const std::string kBom = "\xEF\xBB\xBF";

TEST(TextFromFile, GivesTheTextToInsert) {
  struct Case {
    const char* name;
    std::string file;
    // The inserted text is followed by a line break before the old content, so "x\ny" gives
    // "x\ny\na\n", and "x\ny\n" keeps its own final line feed and gives "x\ny\n\na\n".
    std::string after;  // f.txt "a\n" after inserting at the beginning
  };
  const Case cases[] = {
      {"lines keep a final line feed", "x\ny\n", "x\ny\n\na\n\n" + M},
      {"no final line end", "x\ny", "x\ny\na\n\n" + M},
      {"CR LF lines become the file's own style", "x\r\ny", "x\ny\na\n\n" + M},
      {"empty file", "", "\na\n\n" + M},
      {"byte-order mark left out", kBom + "x", "x\na\n\n" + M},
      // Notepad's "Unicode", Windows PowerShell's Out-File: turned into UTF-8.
      {"UTF-16LE with CR LF", utf16(u"x\r\n\u00fcy\r\n"), "x\n\xC3\xBCy\n\na\n\n" + M},
      {"UTF-16BE", utf16(u"x\n\u20ac", Order::Big), "x\n\xE2\x82\xAC\na\n\n" + M},
      {"UTF-16 surrogate pair", utf16(u"\U0001F4C4"), "\xF0\x9F\x93\x84\na\n\n" + M},
      {"UTF-16 mark alone", utf16(u""), "\na\n\n" + M},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "f.txt", "a\n");
    writeFile(folder.path() / "text.src", c.file);
    // Reads text.src as the text to insert, chooses method 1 (insert in the beginning), then runs
    // and quits.
    VaskRun run = runVask(folder.path(), textFromFile("text.src") + chooseMethod(1) + kRunAndQuit);
    EXPECT_EQ(run.status, 0);
    // "Now OK" right after the file-name prompt shows that no error or retry message came between
    // them.
    EXPECT_NE(run.output.find("\n\nEnter filename to read: \nNow OK\n"), std::string::npos);
    EXPECT_EQ(readFile(folder.path() / "f.txt"), c.after);
  }
}

TEST(TextFromFile, GivesTheLineToReplace) {
  struct Case {
    const char* name;
    std::string file;
    std::string after;  // f.txt "p\nq\n" with text T
  };
  // The file's content must match a whole line of f.txt for that line to become T; a two-line
  // fragment matches nothing, so only the marker is added.
  const Case cases[] = {
      {"one line without line end", "q", "p\nT\n\n" + M},
      {"one line saved with its final line end", "q\n", "p\nT\n\n" + M},
      {"one line saved with CR LF", "q\r\n", "p\nT\n\n" + M},
      {"several lines match no line", "p\nq\n", "p\nq\n\n" + M},
      {"UTF-16LE saved with CR LF", utf16(u"q\r\n"), "p\nT\n\n" + M},
      {"UTF-16BE without line end", utf16(u"q", Order::Big), "p\nT\n\n" + M},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "f.txt", "p\nq\n");
    writeFile(folder.path() / "frag.src", c.file);
    VaskRun run = runVask(folder.path(), chooseReplaceFromFile("frag.src") + typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(folder.path() / "f.txt"), c.after);
  }
}

TEST(TextFromFile, RefusesWhatDoesNotFit) {
  struct Case {
    const char* name;
    std::string file;
    std::string nameTyped;
    int status;
    std::string message;
  };
  // The largest text accepted: one more 'c' ends the run with status 3.
  const std::string fits(10239, 'c');
  const Case cases[] = {
      {"10239 characters fit", fits, "t.src", 0, "\nNow OK\n"},
      {"one more does not", fits + "c", "t.src", 3, "Run out of range. Program terminated"},
      {"a line far longer than the buffer", std::string(50000, 'c'), "t.src", 3,
       "Run out of range. Program terminated"},
      {"missing file", "", "missing.src", 2, "Error read file. Program terminated"},
      {"a folder", "", "sub", 2, "Error read file. Program terminated"},
      {"name longer than 1023 characters", "", std::string(1024, 'n'), 2, "Error read file. Program terminated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // Each case writes t.src and makes sub, so the missing file, the folder and the overlong name
    // are the only cases that reach the read error, status 2.
    writeFile(folder.path() / "t.src", c.file);
    fs::create_directory(folder.path() / "sub");
    // The "~" after the file name is the exit answer, typed if the program asks again.
    VaskRun run = runVask(folder.path(), textFromFile(c.nameTyped) + "~");
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output.substr(run.output.size() - 100);
  }
}

TEST(TextFromFile, RefusesInvalidUtf16NamingTheFileAndKeepsTheOldValue) {
  struct Case {
    const char* name;
    std::string file;
  };
  // Lone or misordered surrogate halves, and an odd trailing byte that leaves half a code unit.
  const Case cases[] = {
      {"a first half of a pair alone", utf16(u"a\xD83D"
                                             u"b")},
      {"a second half of a pair alone", utf16(u"a\xDCC4")},
      {"a first half at the end", utf16(u"ab\xD83D", Order::Big)},
      {"half a code unit at the end", utf16(u"ab") + "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "f.txt", "p\nq\n");
    writeFile(folder.path() / "bad.src", c.file);
    for (TextTarget target : {TextTarget::InsertText, TextTarget::ReplaceFragment}) {
      bool text = target == TextTarget::InsertText;
      SCOPED_TRACE(text ? "text" : "fragment");
      // A value is set first, "OLD" or the fragment "q", so the expected file shows that this
      // value survived the refused read: "OLD" inserted, or q replaced by T.
      VaskRun run =
          runVask(folder.path(), (text ? typeText("OLD") + textFromFile("bad.src") + chooseMethod(1)
                                       : chooseReplace("q") + chooseReplaceFromFile("bad.src") + typeText("T")) +
                                     kRunAndQuit);
      EXPECT_EQ(run.status, 0);
      EXPECT_NE(run.output.find("\n\nEnter filename to read: \nCannot read bad.src: it is not valid UTF-16. The "
                                "old value is kept.\n"),
                std::string::npos)
          << run.output;
      EXPECT_EQ(readFile(folder.path() / "f.txt"), text ? "OLD\np\nq\n\n" + M : "p\nT\n\n" + M);
      // The run has edited f.txt, so it is reset before the other target runs on the same folder.
      writeFile(folder.path() / "f.txt", "p\nq\n");
    }
  }
}

}  // namespace
}  // namespace vask::testing
