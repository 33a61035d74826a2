// The options that preset the menus and the run alone (--batch): each method
// set by options edits as the same method typed at the menus; a run alone
// reads nothing and waits for nothing; what is missing or wrong is named
// before anything is read or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

// Runs vask in the folder with these arguments and feeds it only the given input, which is empty
// unless a test passes some. Standard error is kept apart from the output so tests can check each
// on its own, and a run that hangs is killed after 120 seconds.
VaskRun runWith(const ScratchFolder& folder, const std::vector<std::string>& arguments, const std::string& input = "") {
  VaskOptions options;
  options.arguments = arguments;
  options.captureErrors = true;
  options.killAfterSeconds = 120;
  return runVask(folder.path(), input, options);
}

// A small site: pages of two types, one below, and a file of neither type.
void writeSite(const fs::path& root) {
  fs::create_directories(root / "site" / "blog");
  // a.html holds the "from" and "to" lines that the region case replaces between.
  writeFile(root / "site" / "a.html", "<h1>A</h1>\n<p>old</p>\n<!--from-->\nx\n<!--to-->\n");
  // b.htm has CRLF line ends and the htm extension, which only a --type naming htm reaches.
  writeFile(root / "site" / "b.htm", "<p>old</p>\r\nb\r\n");
  writeFile(root / "site" / "blog" / "c.html", "c\n<p>old</p>\n");
  // notes.txt is of neither type, so no run may name or edit it.
  writeFile(root / "site" / "notes.txt", "<p>old</p>\n");
  // These two files lie outside site/, where the from-a-file case reads its fragment and text.
  // siteOf never compares them.
  writeFile(root / "fragment.txt", "<p>old</p>\n");
  writeFile(root / "text.txt", "<p>new</p>\nsecond line\n");
}

// Only site/ is read, so the state home and the two files beside it stay out of every comparison
// of edited pages.
std::map<std::string, std::string> siteOf(const ScratchFolder& folder) { return readTree(folder.path() / "site"); }

// The head of --show: the run's folder, type and method, its time left out.
std::string shownHead(const ScratchFolder& folder) {
  // Keeps the output up to the first line that starts with "---". If no such line is found, find
  // gives npos and the whole output is kept.
  VaskRun shown = runWith(folder, {"--show", "--batch"});
  std::string head = shown.output.substr(0, shown.output.find("\n---"));
  std::size_t time = head.find(" at ");
  // Erases from " at " up to the next comma, so that two runs made at different times compare
  // equal. If no comma follows, the count is npos minus time, and everything to the end is erased.
  if (time != std::string::npos) head.erase(time, head.find(',', time) - time);
  return head;
}

// One method given two ways: keystrokes at the menus and the options that must give the very same
// run.
struct SameRunCase {
  const char* name;
  std::string menus;  // typed before "5", the run's own y and "~"
  std::vector<std::string> options;
};

TEST(Options, EachMethodEditsAsTheSameMethodTypedAtTheMenus) {
  const std::string html = typeFileType("html") + typeDirectory("site/");
  const std::vector<std::string> where = {"--type", "html", "--folder", "site/"};
  // Copies the shared type and folder options and appends the method's own options after them.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = where;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Each row writes one method both ways. "end" uses the --name=value form, and "line from a file"
  // gives the method by its number 4.
  const std::vector<SameRunCase> cases = {
      {"begin", html + chooseMethod(1) + typeText("T"), with({"--method", "begin", "--text", "T"})},
      {"end", html + chooseMethod(2) + typeText("T"), with({"--method=end", "--text=T"})},
      {"line", html + chooseReplace("<p>old</p>") + typeText("<p>new</p>"),
       with({"--method", "line", "--fragment", "<p>old</p>", "--text", "<p>new</p>"})},
      {"line from a file", html + chooseReplaceFromFile("fragment.txt") + textFromFile("text.txt"),
       with({"--method", "4", "--fragment-file", "fragment.txt", "--text-file", "text.txt"})},
      {"region", html + chooseFromTo("<!--from-->", "<!--to-->") + typeText("R"),
       with({"--method", "region", "--from", "<!--from-->", "--to", "<!--to-->", "--text", "R"})},
      {"replace", html + chooseMethod(6) + typeText("whole"), with({"--method", "replace", "--text", "whole"})},
      {"chain", html + chooseChain("page", "2") + typeText("P"),
       with({"--method", "chain", "--chain-name", "page", "--chain-count", "2", "--text", "P"})},
      {"tree of two types",
       typeFileType("html") + typeDirectory("site/**/") + chooseMethod(1) + typeText("T"),
       {"--type", "html", "--folder", "site/**/", "--method", "begin", "--text", "T"}},
  };
  // Each case runs in two fresh copies of the site. The options run must match the menus run in
  // status, edited pages, the head of --show and a single record.
  for (const SameRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder menus;
    writeSite(menus.path());
    VaskRun typed = runVask(menus.path(), c.menus + kRunAndQuit);
    ScratchFolder options;
    writeSite(options.path());
    std::vector<std::string> arguments = c.options;
    // --batch and --yes are added so that the options run asks nothing and reads no input.
    arguments.insert(arguments.end(), {"--batch", "--yes"});
    VaskRun given = runWith(options, arguments);
    EXPECT_EQ(given.status, typed.status) << given.output << given.errors;
    EXPECT_EQ(given.errors, "");
    EXPECT_EQ(siteOf(options), siteOf(menus));
    EXPECT_EQ(shownHead(options), shownHead(menus));
    EXPECT_EQ(recordsIn(options.stateHome()).size(), 1u);
    // The run's own lines are the menus' run's, its question answered.
    const std::string ended = "\nNow OK\n";
    // The expected output starts at the menus run's summary ("You've enter…"), which drops the
    // menus typed before it. It is cut just after "Now OK", which drops the menus after it. The 7
    // characters "(y/n)? " then become "(y/n)? y", because the batch run prints its own answer
    // where the typed answer was never echoed.
    std::string expected = typed.output.substr(typed.output.find("\n\nYou've enter"));
    expected = expected.substr(0, expected.find(ended) + ended.size());
    expected.replace(expected.find("(y/n)? "), 7, "(y/n)? y");
    EXPECT_EQ(given.output, expected);
  }
}

TEST(Options, SeveralTypesAreOneRunOneRecordAndOneUndo) {
  ScratchFolder folder;
  writeSite(folder.path());
  const auto before = siteOf(folder);
  VaskRun run = runWith(folder, {"--batch", "--yes", "--type", "html,.htm", "--folder", "site/**/", "--method", "line",
                                 "--fragment", "<p>old</p>", "--text", "<p>new</p>"});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("Filetype: html,htm"), std::string::npos) << run.output;
  for (const char* page : {"site/a.html", "site/b.htm", "site/blog/c.html"}) {
    EXPECT_NE(run.output.find(std::string("Working on ") + page), std::string::npos) << page;
    EXPECT_NE(readFile(folder.path() / page).find("<p>new</p>"), std::string::npos) << page;
  }
  EXPECT_EQ(run.output.find("notes.txt"), std::string::npos);
  // Both types make a single run, so a single record is kept, and one undo restores every page.
  EXPECT_EQ(recordsIn(folder.stateHome()).size(), 1u);
  // --undo takes only --yes and --batch, as the refused cases show.
  VaskRun undo = runWith(folder, {"--undo", "--yes", "--batch"});
  EXPECT_EQ(undo.status, 0) << undo.output << undo.errors;
  EXPECT_EQ(siteOf(folder), before);
}

TEST(Options, ARunAloneReadsNothingFromItsInput) {
  const std::vector<std::string> arguments = {"--batch", "--yes",    "--type", "html",   "--folder",
                                              "site/",   "--method", "begin",  "--text", "T"};
  ScratchFolder quiet;
  writeSite(quiet.path());
  VaskRun alone = runWith(quiet, arguments);
  ScratchFolder fed;
  writeSite(fed.path());
  // Answers that would change every value, were they read.
  VaskRun given = runWith(fed, arguments, typeFileType("txt") + chooseReplace("x") + typeText("U") + "5\nn\n~");
  EXPECT_EQ(alone.status, 0) << alone.output << alone.errors;
  EXPECT_EQ(given.status, 0);
  EXPECT_EQ(given.output, alone.output);
  EXPECT_EQ(siteOf(fed), siteOf(quiet));
  // The menu's title never appears in a batch run.
  EXPECT_EQ(alone.output.find("MERO Vask\n"), std::string::npos) << "no menu: " << alone.output;
}

TEST(Options, ADryRunShowsTheDiffAndWritesNothing) {
  ScratchFolder folder;
  writeSite(folder.path());
  const auto before = siteOf(folder);
  // In batch, --preview without --yes is accepted. It shows the diff and the count, then edits
  // nothing and leaves no record.
  VaskRun run = runWith(folder, {"--batch", "--preview", "--type", "html", "--folder", "site/", "--method", "line",
                                 "--fragment", "<p>old</p>", "--text", "<p>new</p>"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("+<p>new</p>"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Files that would change: 1"), std::string::npos) << run.output;
  EXPECT_EQ(siteOf(folder), before);
  EXPECT_TRUE(recordsIn(folder.stateHome()).empty());
  // Told yes, it edits after showing.
  std::vector<std::string> edit = {"--batch", "--preview", "--yes", "--type", "html", "--folder",
                                   "site/",   "--method",  "begin", "--text", "T"};
  VaskRun edited = runWith(folder, edit);
  EXPECT_EQ(edited.status, 0) << edited.errors;
  EXPECT_NE(edited.output.find("Edit these files (y/n)? y"), std::string::npos) << edited.output;
  EXPECT_EQ(readFile(folder.path() / "site" / "a.html").substr(0, 2), "T\n");
}

struct RefusedCase {
  std::vector<std::string> arguments;
  // The test compares only this first line. The usage text that follows is checked just for
  // presence.
  std::string said;  // the first line on standard error
};

TEST(Options, WhatARunAloneLacksOrWhatTheMenusWouldRefuseIsAUsageError) {
  // A batch run complete but for its method and text, which each case then adds or breaks.
  const std::vector<std::string> run = {"--batch", "--yes", "--type", "html", "--folder", "site/"};
  auto plus = [&](std::vector<std::string> more) {
    std::vector<std::string> all = run;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Each row lacks a value its method needs, mixes options that exclude each other, or gives a
  // malformed value. After "--", even "--yes" counts as a plain argument.
  const std::vector<RefusedCase> cases = {
      {plus({"--text", "T"}), "vask: --batch needs --method: no method is chosen"},
      {plus({"--method", "line", "--text", "T"}), "vask: --batch needs --fragment: the line to replace"},
      {plus({"--method", "line-from-file", "--text", "T"}),
       "vask: --batch needs --fragment-file: the file of the line to replace"},
      {plus({"--method", "region", "--from", "a", "--text", "T"}),
       "vask: --batch needs --to: the line the region ends before"},
      {plus({"--method", "chain", "--chain-name", "p", "--text", "T"}),
       "vask: --batch needs --chain-count: the number of the last chain file"},
      {plus({"--method", "begin"}), "vask: --batch needs --text: the text to insert (or --text-file)"},
      {{"--batch", "--type", "html", "--folder", "site/", "--method", "begin", "--text", "T"},
       "vask: --batch needs --yes: nothing answers \"This information is correct (y/n)?\""},
      {{"--batch", "--yes", "--folder", "site/", "--method", "begin", "--text", "T"},
       "vask: --batch needs --type: the type of the files to edit"},
      {{"--undo", "--batch"}, "vask: --undo --batch needs --yes: nothing answers \"Take it back (y/n)?\""},
      {{"--undo", "--type", "html"}, "vask: --undo takes only --yes and --batch"},
      {{"--bogus"}, "vask: unknown option --bogus"},
      {{"--type", "html", "--type", "htm"}, "vask: --type is given twice"},
      {{"--type", "html,,htm"}, "vask: --type holds an empty type: html,,htm"},
      {{"--type", "xhtml"}, "vask: a type of --type is longer than the 4 characters its menu takes"},
      {{"--method", "middle"},
       "vask: --method takes begin, end, line, line-from-file, region, replace, chain or 1 to 7, not middle"},
      {{"--method", "region", "--fragment", "x"}, "vask: --fragment has no use with --method region"},
      {{"--method", "chain", "--type", "html,htm"}, "vask: --method chain makes files of one type, not of html,htm"},
      {{"--chain-count", "ten"}, "vask: --chain-count takes a whole number from -2147483648 to 2147483647, not ten"},
      {{"--folder", "site/**/blog/"}, "vask: --folder takes ** only as its last part (site/**/): site/**/blog/"},
      {{"--text", "a", "--text-file", "b"}, "vask: --text and --text-file cannot be given together"},
      {{"--text"}, "vask: --text needs a value"},
      {{"--yes=no"}, "vask: --yes takes no value"},
      {{"--", "--yes"}, "vask: unexpected argument --yes"},
      {{"site/"}, "vask: unexpected argument site/"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.said);
    ScratchFolder folder;
    writeSite(folder.path());
    const auto before = readTree(folder.path());
    // kRunAndQuit is fed so that, if the menus did open, they would run and change files. The
    // unchanged tree therefore shows the refusal came before anything was read or written.
    VaskRun refused = runWith(folder, c.arguments, kRunAndQuit);
    // A usage error exits with status 2 and says nothing on standard output.
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.errors.substr(0, refused.errors.find('\n')), c.said);
    EXPECT_NE(refused.errors.find("usage: vask"), std::string::npos);
    EXPECT_EQ(readTree(folder.path()), before);
    // No vask folder in the state home: not even the state folder is created.
    EXPECT_FALSE(fs::exists(folder.stateHome() / "vask"));
  }
}

TEST(Options, ATextFileThatCannotBeReadStopsAsAtTheMenus) {
  ScratchFolder folder;
  writeSite(folder.path());
  const auto before = siteOf(folder);
  VaskRun run = runWith(folder, {"--batch", "--yes", "--type", "html", "--folder", "site/", "--method", "begin",
                                 "--text-file", "missing.txt"});
  EXPECT_EQ(run.status, 2);
  // A text file that cannot be read stops the run with status 2. The menus' own message, with no
  // line end after it, goes to standard output, and the pages are not touched.
  EXPECT_EQ(run.output, "Error read file. Program terminated");
  EXPECT_EQ(siteOf(folder), before);
}

TEST(Options, PresetTheMenusWhichStartWithTheValuesGiven) {
  ScratchFolder folder;
  writeSite(folder.path());
  // Without --batch the options only preset the menus, so the method's text is still typed at its
  // menu before the run.
  VaskRun run = runWith(folder, {"--type", "html", "--folder", "site/", "--method", "line", "--fragment", "<p>old</p>"},
                        typeText("<p>new</p>") + kRunAndQuit);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("Directory: site/\nFiletype: html\nText to delete: <p>old</p>\nText to insert: <p>new</p>"),
            std::string::npos)
      << run.output;
  // c.html is left alone because site/ without ** does not reach blog/.
  EXPECT_EQ(readFile(folder.path() / "site" / "blog" / "c.html"), "c\n<p>old</p>\n");
  // The matching line is replaced, and the run appends a line end and the marker after the old
  // content.
  EXPECT_EQ(readFile(folder.path() / "site" / "a.html"),
            "<h1>A</h1>\n<p>new</p>\n<!--from-->\nx\n<!--to-->\n\n" + kMarker);
  // Told yes, the menus' run asks nothing, and the next key is a menu's.
  VaskRun told =
      runWith(folder, {"--yes", "--type", "htm", "--folder", "site/", "--method", "end", "--text", "E"}, "5\n~");
  EXPECT_EQ(told.status, 0) << told.output;
  EXPECT_NE(told.output.find("This information is correct (y/n)? y\nWorking on site/b.htm"), std::string::npos)
      << told.output;
  EXPECT_TRUE(told.output.ends_with("Have a nice day!")) << told.output;
}

}  // namespace
}  // namespace vask::testing
