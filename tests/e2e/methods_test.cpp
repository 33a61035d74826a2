// Each method on real files, compared byte for byte: LF and CR LF files,
// byte-order marks, NUL and Ctrl-Z bytes, long lines, files' identity.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pages.h"
#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// Short aliases keep the expected contents readable: M closes what most methods write, and A
// closes text added by "insert at the end" (chooseMethod(2)).
const std::string M = kMarker;
const std::string A = kAppendMarker;
// The UTF-8 byte-order mark; the cases below expect it to stay the first three bytes of the file.
const std::string kBom = "\xEF\xBB\xBF";

// One run on one file, f.txt, given as its content before and after; the name becomes the scoped
// trace, so a failing case names itself.
struct EditCase {
  const char* name;
  std::string setup;  // method and text, as typed
  std::string before;
  std::string after;
  // Left empty by most cases, which then list only name, setup, before and after.
  std::vector<std::string> arguments = {};  // --binary for a file that looks binary
};

// Each case gets a fresh folder holding only f.txt, so no case sees another's file; the output is
// printed only when the status is not 0, and the content is compared whole, byte for byte.
void expectEdits(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "f.txt", c.before);
    VaskRun run = runVask(folder.path(), c.setup + kRunAndQuit, {.environment = {}, .arguments = c.arguments});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(folder.path() / "f.txt"), c.after);
  }
}

TEST(InsertAtBeginning, WritesTheTextFirstAndTheMarkerLast) {
  const std::string set = chooseMethod(1) + typeText("T");
  // Traced: "a\nb\n" ends in a line end, so the result is the text line, both lines, an empty
  // line, then M: "T\na\nb\n\n" + M. The empty file and the 100000-character line have no line end
  // to copy, and both get CR LF. The NUL case builds its strings with an explicit length of 7,
  // because a literal alone would end at the NUL; the literal is split after \x1a so that "c" is
  // not read as part of the hex escape.
  expectEdits({
      {"final line end becomes an empty line", set, "a\nb\n", "T\na\nb\n\n" + M},
      {"no final line end", set, "a\nb", "T\na\nb\n" + M},
      {"empty file, CR LF as for a file without line ends", set, "", "T\r\n\r\n" + M},
      {"CR LF file keeps CR LF", set, "a\r\nb\r\n", "T\r\na\r\nb\r\n\r\n" + M},
      {"style is that of the first line end", set, "a\nb\r\n", "T\na\nb\r\n\n" + M},
      {"byte-order mark stays first", set, kBom + "a\n", kBom + "T\na\n\n" + M},
      {"NUL, Ctrl-Z and high bytes pass through",
       set,
       std::string("a\0b\x1a"
                   "c\xff\n",
                   7) +
           "z\n",
       "T\n" +
           std::string("a\0b\x1a"
                       "c\xff\n",
                       7) +
           "z\n\n" + M,
       {"--binary"}},
      {"an earlier marker becomes an ordinary line", set, "a\n\n" + M, "T\na\n\n" + M + "\n" + M},
      {"a single line with no line end", set, std::string(100000, 'w'),
       "T\r\n" + std::string(100000, 'w') + "\r\n" + M},
  });
}

TEST(InsertIntoPlace, ReplacesEveryLineEqualToTheFragment) {
  // Traced: "a\n\nb\n" splits into "a", "", "b" and an empty last piece after the final line end;
  // both empty pieces equal the empty fragment and become T, giving "a\nT\nb\nT\n" + M. In
  // "q\r\r\nq\r" both pieces are "q\r", so neither matches "q".
  expectEdits({
      {"every equal line", chooseReplace("q") + typeText("T"), "p\nq\nr\nq\n", "p\nT\nr\nT\n\n" + M},
      {"whole lines only, case counts", chooseReplace("q") + typeText("T"), "qq\nQ\n q\n", "qq\nQ\n q\n\n" + M},
      {"CR before LF is not part of the line", chooseReplace("q") + typeText("T"), "p\r\nq\r\n", "p\r\nT\r\n\r\n" + M},
      {"a lone CR is part of the line", chooseReplace("q") + typeText("T"), "q\r\r\nq\r", "q\r\r\nq\r\r\n" + M},
      {"last piece without line end can match", chooseReplace("q") + typeText("T"), "p\nq", "p\nT\n" + M},
      {"empty fragment replaces empty lines and the empty last piece", chooseReplace("") + typeText("T"), "a\n\nb\n",
       "a\nT\nb\nT\n" + M},
      {"first line after a byte-order mark can match", chooseReplace("q") + typeText("T"), kBom + "q\nz\n",
       kBom + "T\nz\n\n" + M},
      {"fragment with a NUL byte from a line of the file",
       chooseReplace(std::string("a\0b", 3)) + typeText("T"),
       std::string("a\0b\nab\n", 7),
       "T\nab\n\n" + M,
       {"--binary"}},
  });
}

// line5000 begins with exactly the 1023 characters of the second fragment; since lines are
// compared whole, it stays as it is.
TEST(InsertIntoPlace, ComparesLongLinesWhole) {
  const std::string line3000(3000, 'x');
  const std::string line5000 = std::string(1023, 'y') + std::string(3977, 'z');
  expectEdits({
      {"3000 characters equal to a 3000-character fragment", chooseReplace(line3000) + typeText("T"),
       "a\n" + line3000 + "\nb\n", "a\nT\nb\n\n" + M},
      {"5000 characters whose start equals the fragment", chooseReplace(std::string(1023, 'y')) + typeText("T"),
       line5000 + "\n", line5000 + "\n\n" + M},
  });
}

TEST(InsertFromTo, ReplacesTheRegionFromTheFromLineUpToTheToLine) {
  const std::string set = chooseFromTo("X", "Y") + typeText("T");
  // The from line is replaced along with the region and the to line is kept. With no to line after
  // X, q and r are dropped and T becomes the last line, so the marker follows it directly.
  expectEdits({
      {"region", set, "p\nX\nq\nY\nr\n", "p\nT\nY\nr\n\n" + M},
      {"a later from line opens a new region", set, "X\na\nY\nX\nb\nY\n", "T\nY\nT\nY\n\n" + M},
      {"from without to drops the rest", set, "p\nX\nq\nr\n", "p\nT\n" + M},
      {"to outside a region changes nothing", set, "p\nY\nq\n", "p\nY\nq\n\n" + M},
      {"a long line inside a region is dropped", set, "X\n" + std::string(50000, 'l') + "\nY\n", "T\nY\n\n" + M},
      {"CR LF region", set, "p\r\nX\r\nq\r\nY\r\n", "p\r\nT\r\nY\r\n\r\n" + M},
  });
  // A separate call, because the from and to texts differ from those of the cases above; a line
  // equal to both opens no region.
  expectEdits({{"a line equal to both is written and inserts nothing", chooseFromTo("Z", "Z") + typeText("T"),
                "a\nZ\nb\n", "a\nZ\nb\n\n" + M}});
}

TEST(InsertAtEnd, AppendsTheTextWithItsOwnMarker) {
  const std::string set = chooseMethod(2) + typeText("T");
  // The text goes after the old content, separated by an empty line, and ends with A rather than
  // M; a file with no final line end, or an empty one, gets CR LF.
  expectEdits({
      {"after a final line end", set, "a\n", "a\n\nT\n" + A},
      {"without a final line end", set, "a", "a\r\nT\r\n" + A},
      {"empty file", set, "", "\r\nT\r\n" + A},
      {"CR LF file", set, "a\r\n", "a\r\n\r\nT\r\n" + A},
      {"byte-order mark and Ctrl-Z kept", set, kBom + "a\x1a\n", kBom + "a\x1a\n\nT\n" + A},
  });
}

TEST(ReplaceFiles, OverwritesWithTheTextAndTheMarker) {
  expectEdits({
      {"LF file", chooseMethod(6) + typeText("T"), "old\nlonger content\n", "T\n" + M},
      {"CR LF file", chooseMethod(6) + typeText("T"), "old\r\n", "T\r\n" + M},
      {"no line end: CR LF", chooseMethod(6) + typeText("T"), "old", "T\r\n" + M},
      {"empty text", chooseMethod(6) + typeText(""), "x\n", "\n" + M},
  });
  // Running it twice leaves what running it once leaves.
  ScratchFolder folder;
  // A second run over content that vask itself wrote; "T\n" + M has LF as its first line end, so
  // the second run writes LF again.
  writeFile(folder.path() / "f.txt", "anything\n");
  runVask(folder.path(), chooseMethod(6) + typeText("T") + "5\ny\n" + kRunAndQuit);
  EXPECT_EQ(readFile(folder.path() / "f.txt"), "T\n" + M);
}

// Pages and text files saved as UTF-16 (Notepad's "Unicode", Windows
// PowerShell's Out-File) are edited in their own encoding: lines compared as
// text, the text, line ends and markers written in the file's byte order, and
// every code unit a method does not change left as it was. "Replace files"
// replaces the file whole, in UTF-8.
TEST(Utf16Files, AreEditedInTheirOwnEncoding) {
  // Each char of M and A becomes one char16_t code unit, giving the markers as they are expected
  // to appear in a UTF-16 file.
  const std::u16string m16(M.begin(), M.end()), a16(A.begin(), A.end());
  // Typed as UTF-8 bytes; the expected files hold the same two characters as UTF-16 code units.
  const std::string typed = typeText("T\xC3\xBC");  // Tü
  // In little-endian order, U+0A0D is stored as the bytes 0D 0A, which look like CR LF when the
  // file is read byte by byte; the file must still count it as one line. The unpaired surrogate
  // 0xD83D is expected back as the same code unit.
  expectEdits({
      {"insert at the beginning, CR LF", chooseMethod(1) + typed, utf16(u"a\r\nb\r\n"),
       utf16(u"T\u00fc\r\na\r\nb\r\n\r\n" + m16)},
      {"insert at the beginning, big-endian, no line end", chooseMethod(1) + typed, utf16(u"a", Order::Big),
       utf16(u"T\u00fc\r\na\r\n" + m16, Order::Big)},
      {"insert at the end", chooseMethod(2) + typed, utf16(u"a\n"), utf16(u"a\n\nT\u00fc\n" + a16)},
      {"replace equal lines, big-endian", chooseReplace("q\xE2\x82\xAC") + typed,
       utf16(u"p\nq\u20ac\nq\u20acx\nq\u20ac", Order::Big),
       utf16(u"p\nT\u00fc\nq\u20acx\nT\u00fc\n" + m16, Order::Big)},
      {"a line holding U+0A0D is one line", chooseReplace("p") + typed, utf16(u"\u0a0d\r\np\r\n"),
       utf16(u"\u0a0d\r\nT\u00fc\r\n\r\n" + m16)},
      {"from/to region", chooseFromTo("X", "Y") + typed, utf16(u"a\r\nX\r\nb\r\nY\r\nc"),
       utf16(u"a\r\nT\u00fc\r\nY\r\nc\r\n" + m16)},
      {"an unpaired surrogate stays as it was", chooseMethod(1) + typed, utf16(u"\xD83D\nz"),
       utf16(u"T\u00fc\n\xD83D\nz\n" + m16)},
      {"replace files writes UTF-8", chooseMethod(6) + typed, utf16(u"old\r\nlonger\r\n"), "T\xC3\xBC\r\n" + M},
  });
}

// A UTF-16 file of an odd number of bytes, whose code units after the stray
// byte would all be read out of step, and a file with a UTF-32 mark, whose
// first bytes are a UTF-16 mark too: refused by the check, before the first
// edit, named. "Replace files" keeps no encoding and still replaces them.
TEST(Utf16Files, OddLengthOrUtf32IsRefusedBeforeTheFirstEdit) {
  // Compared verbatim with the reason that vask prints after "Cannot read b.txt: ".
  const std::string odd = "it is not valid UTF-16: it holds an odd number of bytes";
  const std::string utf32 = "it starts with a UTF-32 byte-order mark, and only UTF-8 and UTF-16 files are edited";
  struct Case {
    const char* name;
    std::string setup;
    std::string content;
    std::string reason;
  };
  // The mark FF FE 00 00 begins with the UTF-16LE mark FF FE. Each UTF-32 string is given with its
  // length, 12 bytes (the mark and two four-byte units), so its NUL bytes are kept.
  const Case cases[] = {
      {"UTF-16LE, a byte left over", chooseMethod(1), utf16(u"a\r\nb\r\n") + "c", odd},
      {"UTF-16BE, a byte missing, replace equal lines", chooseReplace("a"), utf16(u"a\nb", Order::Big).substr(0, 7),
       odd},
      {"UTF-16LE, odd, insert at the end", chooseMethod(2), utf16(u"a\n") + "\n", odd},
      {"UTF-32LE", chooseFromTo("a", "b"), std::string("\xFF\xFE\0\0a\0\0\0\n\0\0\0", 12), utf32},
      {"UTF-32BE", chooseMethod(1), std::string("\0\0\xFE\xFF\0\0\0a\0\0\0\n", 12), utf32},
  };
  // b.txt lies between a.txt and c.txt, so a refusal at b.txt with neither neighbour changed shows
  // that the check ran before any edit, and that the run ended with status 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "a.txt", "a\n");
    writeFile(folder.path() / "b.txt", c.content);
    writeFile(folder.path() / "c.txt", "c\n");
    VaskRun run = runVask(folder.path(), c.setup + typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(
        run.output.ends_with("(y/n)? \nCannot read b.txt: " + c.reason + "\nError read file. Program terminated"))
        << run.output;
    EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n");
    // Compared with == so that a failure prints no raw bytes of the odd content.
    EXPECT_TRUE(readFile(folder.path() / "b.txt") == c.content);
    EXPECT_EQ(readFile(folder.path() / "c.txt"), "c\n");
  }
  ScratchFolder folder;
  // UTF-16 content with one stray byte, which "Replace files" still overwrites; the expected "T\n"
  // keeps LF, the style of the old "old\n".
  writeFile(folder.path() / "b.txt", utf16(u"old\n") + "x");
  VaskRun run = runVask(folder.path(), chooseMethod(6) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(readFile(folder.path() / "b.txt"), "T\n" + M);
}

TEST(Chain, CreatesNumberedFilesFromZeroToTheCount) {
  struct Case {
    const char* name;
    std::string type;
    std::string count;
    int status;
    std::vector<std::string> files;
  };
  std::vector<std::string> hundred;
  for (int n = 0; n <= 99; ++n) hundred.push_back("c" + std::to_string(n) + ".txt");
  // A count n makes n + 1 files, c0 to cn. A count of 100 ends with status 3 but still leaves c0
  // to c99. A negative count makes no file.
  const Case cases[] = {
      {"count 0: one file", "txt", "0", 0, {"c0.txt"}},
      {"count 2: three files", "html", "2", 0, {"c0.html", "c1.html", "c2.html"}},
      {"count 99: one hundred files, no leading zeros", "txt", "99", 0, hundred},
      {"count 100 stops after 99", "txt", "100", 3, hundred},
      {"negative: none", "txt", "-4", 0, {}},
      // Windows drops a dot at the end of a name.
      {"empty file type: names end with the dot", "", "1", 0,
       kUnderWine ? std::vector<std::string>{"c0", "c1"} : std::vector<std::string>{"c0.", "c1."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // Longer than what a chain writes, so the expected "T\r\n" + M shows the old c1.txt was
    // overwritten whole, with no leftover bytes. Cases that make no c1.txt (a negative count, or
    // an empty file type, which names c1. or c1) must leave it untouched.
    writeFile(folder.path() / "c1.txt", "an older, longer file of the same name\n");
    VaskRun run =
        runVask(folder.path(), typeFileType(c.type) + chooseChain("c", c.count) + typeText("T") + kRunAndQuit);
    EXPECT_EQ(run.status, c.status);
    if (c.status == 3) {
      EXPECT_TRUE(run.output.ends_with("\nOut of range. Program terminated."));
    }
    std::map<std::string, std::string> expected;
    for (const std::string& name : c.files) expected[name] = "T\r\n" + M;
    if (!expected.count("c1.txt")) expected["c1.txt"] = "an older, longer file of the same name\n";
    // The whole folder is compared with the map, so any file beyond the expected names fails the
    // case.
    EXPECT_EQ(readTree(folder.path()), expected);
  }
}

TEST(Chain, ReportsEachFileAfterWritingIt) {
  ScratchFolder folder;
  // The second chain file fails to be created, so the output must name c0.txt as written, then
  // c1.txt with its reason, and end there, with nothing written after it.
  fs::create_directory(folder.path() / "c1.txt");  // cannot be created as a file
  VaskRun run = runVask(folder.path(), chooseChain("c", "3") + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 2);
  // The file that cannot be created is named, with the reason.
  const std::string reason = kUnderWine ? "it is not a regular file" : "Is a directory";
  // The report lines, misspellings included, are matched exactly as vask prints them.
  EXPECT_TRUE(run.output.ends_with(
      "\n\rFile c0.txt has been writed succesfully\n\rCannot create the chain file c1.txt: " + reason +
      "\nError open file. Program terminated"))
      << run.output;
}

TEST(Files, KeepTheirIdentity) {
  ScratchFolder folder;
  const fs::path file = folder.path() / "f.txt";
  writeFile(file, "a\n");
  chmod(file.c_str(), 0640);
  fs::create_hard_link(file, folder.path() / "hard.other");
  fs::create_symlink("f.txt", folder.path() / "link.txt");
  struct stat before {};
  stat(file.c_str(), &before);

  for (int method : {1, 2, 6}) {
    SCOPED_TRACE(method);
    runVask(folder.path(), typeFileType("other") + chooseMethod(method) + typeText("T") + kRunAndQuit);
    struct stat after {};
    stat(file.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, 2u);
  }
  // Method 6 ran last, so whatever methods 1 and 2 added is gone, and only its "T\n" + M is left.
  EXPECT_EQ(readFile(file), "T\n" + M);

  // Through the link: the link stays a link and its target is edited.
  runVask(folder.path(), chooseMethod(1) + typeText("L") + kRunAndQuit);
  // link.txt ends in .txt, so this run reaches it along with f.txt; the link must still be a link
  // afterwards.
  EXPECT_TRUE(fs::is_symlink(folder.path() / "link.txt"));
}

TEST(Search, TakesOnlyRegularFilesThatAreNotHidden) {
  VASK_SKIP_UNDER_WINE("FIFOs, symbolic links and dot-names as hidden");
  ScratchFolder folder;
  writeFile(folder.path() / "a.txt", "a\n");
  writeFile(folder.path() / ".hidden.txt", "h\n");
  fs::create_directory(folder.path() / "dir.txt");
  mkfifo((folder.path() / "fifo.txt").c_str(), 0644);
  fs::create_symlink("nowhere", folder.path() / "dangling.txt");
  fs::create_symlink("a.txt", folder.path() / "link.txt");

  // .hidden.txt, the folder dir.txt, the FIFO and the dangling link are all skipped. link.txt is
  // listed, but as the same file as a.txt, so a.txt gets a single A, not two.
  VaskRun run = runVask(folder.path(), chooseMethod(2) + typeText("T") + kRunAndQuit);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\nWorking on a.txt\nWorking on link.txt (the same file as a.txt, already edited)\nNow OK"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(readFile(folder.path() / "a.txt"), "a\n\nT\n" + A);
  EXPECT_EQ(readFile(folder.path() / ".hidden.txt"), "h\n");
}

}  // namespace
}  // namespace vask::testing
