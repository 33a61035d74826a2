// A text typed in UTF-8 reaches each page in the page's own charset, by every
// method, compared byte for byte with the page as written by hand in that
// charset; what a charset lacks; pages whose charset is not known; what a run
// of ASCII or into UTF-8 pages costs; the preview of each page, in its own
// charset decoded for the output.
#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {
namespace fs = std::filesystem;

const std::string M = kMarker;
const std::string A = kAppendMarker;

// The text, the fragment and the "to" line, typed in UTF-8, and the same
// three written by hand in the page's charset.
struct PageCharset {
  const char* name;
  std::string declaration;  // the page's first line
  std::string text, fragment, to;
  std::string textIn, fragmentIn, toIn;
};

const std::vector<PageCharset> kPageCharsets = {
    {"windows-1252", "<html><head><meta charset=\"windows-1252\"></head><body>", "<p>Café – déjà vu</p>",
     "<p>Größe</p>", "<p>Ende – Schluß</p>", "<p>Caf\xE9 \x96 d\xE9j\xE0 vu</p>",
     "<p>Gr\xF6\xDF"
     "e</p>",
     "<p>Ende \x96 Schlu\xDF</p>"},
    {"windows-1251", "<html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Windows-1251\">",
     "<p>Привет, мир</p>", "<p>Старый</p>", "<p>Конец</p>", "<p>\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0</p>",
     "<p>\xD1\xF2\xE0\xF0\xFB\xE9</p>", "<p>\xCA\xEE\xED\xE5\xF6</p>"},
    {"ISO-8859-2", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">",
     "<p>Zażółć gęślą jaźń</p>", "<p>Łódź</p>", "<p>Kraków</p>", "<p>Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1</p>",
     "<p>\xA3\xF3"
     "d\xBC</p>",
     "<p>Krak\xF3w</p>"},
    {"KOI8-R", "<!-- <meta charset=\"utf-8\"> --><meta http-equiv='content-type' content='text/html;charset=koi8-r'>",
     "<p>Съешь же ещё</p>", "<p>Ёлка</p>", "<p>Конец</p>", "<p>\xF3\xDF\xC5\xDB\xD8 \xD6\xC5 \xC5\xDD\xA3</p>",
     "<p>\xB3\xCC\xCB\xC1</p>", "<p>\xEB\xCF\xCE\xC5\xC3</p>"},
    {"Shift_JIS", "<html lang=ja><head><meta charset=shift_jis>", "<p>日本語のテキスト</p>", "<p>古い行</p>",
     "<p>終わり</p>",
     "<p>\x93\xFA\x96{\x8C\xEA\x82\xCC\x83"
     "e\x83L\x83X\x83g</p>",
     "<p>\x8C\xC3\x82\xA2\x8Ds</p>", "<p>\x8FI\x82\xED\x82\xE8</p>"},
};

struct MethodCase {
  const char* name;
  std::string (*setup)(const PageCharset&);
  std::string (*after)(const PageCharset&, const std::string& page);
};

std::string lines(const std::vector<std::string>& each) {
  std::string joined;
  for (const std::string& line : each) joined += line + "\n";
  return joined;
}

std::string pageOf(const PageCharset& c) {
  return lines({c.declaration, c.fragmentIn, "<p>mid</p>", c.toIn, "</body></html>"});
}

const std::vector<MethodCase> kMethods = {
    {"insert in the beginning", [](const PageCharset& c) { return chooseMethod(1) + typeText(c.text); },
     [](const PageCharset& c, const std::string& page) { return c.textIn + "\n" + page + "\n" + M; }},
    {"insert in the end", [](const PageCharset& c) { return chooseMethod(2) + typeText(c.text); },
     [](const PageCharset& c, const std::string& page) { return page + "\n" + c.textIn + "\n" + A; }},
    {"insert into place, typed line", [](const PageCharset& c) { return chooseReplace(c.fragment) + typeText(c.text); },
     [](const PageCharset& c, const std::string&) {
       return lines({c.declaration, c.textIn, "<p>mid</p>", c.toIn, "</body></html>"}) + "\n" + M;
     }},
    {"insert into place, line from a file",
     [](const PageCharset& c) {
       (void)c;
       return chooseReplaceFromFile("fragment.src") + typeText(c.text);
     },
     [](const PageCharset& c, const std::string&) {
       return lines({c.declaration, c.textIn, "<p>mid</p>", c.toIn, "</body></html>"}) + "\n" + M;
     }},
    {"insert into place from/to",
     [](const PageCharset& c) { return chooseFromTo(c.fragment, c.to) + typeText(c.text); },
     [](const PageCharset& c, const std::string&) {
       return lines({c.declaration, c.textIn, c.toIn, "</body></html>"}) + "\n" + M;
     }},
    {"replace files", [](const PageCharset& c) { return chooseMethod(6) + typeText(c.text); },
     [](const PageCharset& c, const std::string&) { return c.textIn + "\n" + M; }},
};

TEST(PageCharsets, EveryMethodWritesAndMatchesInThePagesCharset) {
  for (const PageCharset& charset : kPageCharsets) {
    for (const MethodCase& method : kMethods) {
      SCOPED_TRACE(std::string(charset.name) + ", " + method.name);
      ScratchFolder folder;
      const std::string page = pageOf(charset);
      writeFile(folder.path() / "page.html", page);
      writeFile(folder.path() / "fragment.src", charset.fragment + "\n");
      VaskRun run = runVask(folder.path(), typeFileType("html") + method.setup(charset) + kRunAndQuit);
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(readFile(folder.path() / "page.html"), method.after(charset, page));
    }
  }
}

VaskRun previewAnswered(const fs::path& folder, const std::string& setup, char answer, VaskOptions options = {}) {
  options.arguments = {"--preview"};
  return runVask(folder, setup + "5\ny\n" + std::string(1, answer) + "\n~", options);
}

// The preview of a page in each charset: its fragment found as the run finds
// it, the lines decoded from the page's charset to UTF-8, the charset named
// above the diff; and the yes then writes the page by hand in its charset.
TEST(PageCharsets, ThePreviewShowsEachPageDecodedFromItsCharset) {
  for (const PageCharset& c : kPageCharsets) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "page.html", pageOf(c));
    const std::string setup = typeFileType("html") + chooseReplace(c.fragment) + typeText(c.text);
    VaskRun shown = previewAnswered(folder.path(), setup, 'y');
    EXPECT_EQ(shown.status, 0) << shown.output;
    const std::string diff = "\n(" + std::string(c.name) +
                             ", shown as UTF-8: this diff is for reading, not for patch)\n--- page.html\n+++ "
                             "page.html\n@@ -1,5 +1,7 @@\n " +
                             c.declaration + "\n-" + c.fragment + "\n+" + c.text + "\n <p>mid</p>\n " + c.to +
                             "\n </body></html>\n+\n+" + M + "\n\\ No newline at end of file\n";
    EXPECT_NE(shown.output.find(diff), std::string::npos) << shown.output;
    EXPECT_EQ(readFile(folder.path() / "page.html"),
              lines({c.declaration, c.textIn, "<p>mid</p>", c.toIn, "</body></html>"}) + "\n" + M);
  }
}

// Where the locale's charset is not UTF-8, the preview is in it, and what it
// lacks is shown by its code point.
TEST(PageCharsets, ThePreviewIsInTheLocalesCharset) {
  VASK_SKIP_UNDER_WINE("a POSIX locale");
  constexpr const char* kLocale = "en_US.ISO-8859-1";
  locale_t installed = newlocale(LC_CTYPE_MASK, kLocale, static_cast<locale_t>(nullptr));
  if (installed == static_cast<locale_t>(nullptr))
    GTEST_SKIP() << "the locale " << kLocale << " is not installed (.ci/run makes it with localedef)";
  freelocale(installed);
  const PageCharset& c = kPageCharsets.front();
  ScratchFolder folder;
  writeFile(folder.path() / "page.html", pageOf(c));
  VaskRun shown = previewAnswered(folder.path(), typeFileType("html") + chooseReplace(c.fragment) + typeText(c.text),
                                  'n', {.environment = {std::string("LC_ALL=") + kLocale}});
  EXPECT_EQ(shown.status, 0) << shown.output;
  EXPECT_NE(shown.output.find("\n(windows-1252, shown as ISO-8859-1; characters ISO-8859-1 lacks shown as "
                              "\\u{HHHH}: this diff is for reading, not for patch)\n"),
            std::string::npos)
      << shown.output;
  EXPECT_NE(shown.output.find("\n-<p>Gr\xF6\xDF"
                              "e</p>\n+<p>Caf\xE9 \\u{2013} d\xE9j\xE0 vu</p>\n"),
            std::string::npos)
      << shown.output;
  EXPECT_EQ(readFile(folder.path() / "page.html"), pageOf(c));
}

const std::string kWindows1252Page = "<html><head><meta charset=\"iso-8859-1\"></head>\n<p>old</p>\n";

// A page holds what its charset lacks as numeric character references, which
// browsers read whatever the charset; a file that is no page cannot, and the
// run stops before any file is edited.
TEST(PageCharsets, WhatTheCharsetLacksIsAReferenceInAPageAndAStopElsewhere) {
  {
    ScratchFolder folder;
    writeFile(folder.path() / "a.html", kWindows1252Page);
    VaskRun run = runVask(
        folder.path(), typeFileType("html") + chooseReplace("<p>old</p>") + typeText("<p>Ω → ∞ €</p>") + kRunAndQuit);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(folder.path() / "a.html"),
              "<html><head><meta charset=\"iso-8859-1\"></head>\n<p>&#937; &#8594; &#8734; \x80</p>\n\n" + M);
  }
  {
    ScratchFolder folder;
    const std::string utf8 = "<?xml version=\"1.0\"?>\n<doc>old</doc>\n";
    const std::string legacy = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<doc>old</doc>\n";
    writeFile(folder.path() / "a.xml", utf8);
    writeFile(folder.path() / "b.xml", legacy);
    VaskRun run = runVask(folder.path(),
                          typeFileType("xml") + chooseMethod(1) + typeText("<doc>Цена: 5 € ☃</doc>") + kRunAndQuit);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("\nCannot write U+2603 ☃ into b.xml: its charset windows-1251 has no such character, "
                              "and it is no web page\nError convert text. Program terminated."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Working on"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(folder.path() / "a.xml"), utf8);
    EXPECT_EQ(readFile(folder.path() / "b.xml"), legacy);
  }
}

// No guess: a page that declares nothing within its first 1,024 bytes and is
// not UTF-8 gets the typed bytes as they are; a declaration that ends at the
// 1,024th byte counts.
TEST(PageCharsets, APageWithoutADeclarationInReachIsEditedByteForByte) {
  const std::string meta = "<meta charset=\"windows-1252\">";
  auto padded = [&](std::size_t metaEnd) {
    std::string comment = "<!--" + std::string(metaEnd - meta.size() - 7, '-') + "-->";
    return comment + meta + "\n<p>Caf\xE9</p>\n";
  };
  struct Case {
    const char* name;
    std::string before;
    std::string textIn;
  };
  const std::vector<Case> cases = {
      {"no declaration, not UTF-8", "<html>\n<p>Caf\xE9</p>\n", "<p>Déjà</p>"},
      {"a declaration that ends at byte 1,024", padded(1024), "<p>D\xE9j\xE0</p>"},
      {"a declaration that ends at byte 1,025", padded(1025), "<p>Déjà</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    writeFile(folder.path() / "p.html", c.before);
    VaskRun run =
        runVask(folder.path(), typeFileType("html") + chooseMethod(1) + typeText("<p>Déjà</p>") + kRunAndQuit);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(folder.path() / "p.html"), c.textIn + "\n" + c.before + "\n" + M);
  }
}

std::vector<std::string> callNames(const std::string& log) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(at, end - at);
    names.push_back(line.substr(line.find(' ') + 1));
    at = end + 1;
  }
  return names;
}

// The calls a run of the fault-injecting vask makes, by name, in order.
std::vector<std::string> callsOfRun(const std::string& page, const std::string& text, std::string& after) {
  ScratchFolder folder;
  writeFile(folder.path() / "p.html", page);
  VaskOptions options;
  options.binary = VASK_FAULTY_BINARY;
  options.environment = {"VASK_FAULT_LOG=" + (folder.path() / "calls").string()};
  VaskRun run = runVask(folder.path(), typeFileType("html") + chooseMethod(1) + typeText(text) + kRunAndQuit, options);
  EXPECT_EQ(run.status, 0) << run.output;
  after = readFile(folder.path() / "p.html");
  return callNames(readFile(folder.path() / "calls"));
}

// A text of ASCII makes exactly the calls into a declared page that it makes
// into any other: the charset is not even looked for. A text typed in UTF-8
// into a UTF-8 page opens no conversion.
TEST(PageCharsets, AnAsciiTextOrAUtf8PageCostsNoConversion) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of vask");
  const std::string declared = "<html><meta charset=\"windows-1252\">\n<p>Caf\xE9</p>\n";
  const std::string plain = "<html><meta name=\"x\" content=\"windows-1252\">\n<p>Caf\xE9</p>\n";
  std::string after;
  const std::vector<std::string> calls = callsOfRun(declared, "<p>new</p>", after);
  EXPECT_EQ(after, "<p>new</p>\n" + declared + "\n" + M);
  EXPECT_EQ(calls, callsOfRun(plain, "<p>new</p>", after));
  // The check's look at a file's first bytes for its encoding, and the edit's read.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "pread"), 2);

  const std::string utf8Page = "<html><meta charset=\"utf-8\">\n<p>Café</p>\n";
  const std::vector<std::string> utf8Calls = callsOfRun(utf8Page, "<p>Déjà</p>", after);
  EXPECT_EQ(after, "<p>Déjà</p>\n" + utf8Page + "\n" + M);
  EXPECT_EQ(std::count(utf8Calls.begin(), utf8Calls.end(), "iconv_open"), 0);
  // One more read of the page's first bytes for its charset, in the check.
  EXPECT_EQ(std::count(utf8Calls.begin(), utf8Calls.end(), "pread"), 3);
}

// The calls a preview of the fault-injecting vask makes, answered no, by
// name, in order, over the pages given.
std::vector<std::string> callsOfPreview(const std::vector<std::string>& pages, const std::string& text) {
  ScratchFolder folder;
  for (std::size_t at = 0; at < pages.size(); ++at)
    writeFile(folder.path() / ("p" + std::to_string(at) + ".html"), pages[at]);
  VaskOptions options;
  options.binary = VASK_FAULTY_BINARY;
  options.environment = {"VASK_FAULT_LOG=" + (folder.path() / "calls").string()};
  VaskRun run = previewAnswered(folder.path(), typeFileType("html") + chooseMethod(1) + typeText(text), 'n', options);
  EXPECT_EQ(run.status, 0) << run.output;
  return callNames(readFile(folder.path() / "calls"));
}

// The preview of a UTF-8 page makes the calls a page that declares nothing
// makes, and no conversion; pages in another charset are decoded by the
// Encoding Standard's tables, which open none of the system's either.
TEST(PageCharsets, APreviewDecodesOnlyWhatIsNotUtf8) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of vask");
  const std::string utf8Page = "<html><meta charset=\"utf-8\">\n<p>Caf\xC3\xA9</p>\n";
  const std::string plainPage = "<html><meta name=\"x\" content=\"utf-8\">\n<p>Caf\xC3\xA9</p>\n";
  const std::vector<std::string> utf8Calls = callsOfPreview({utf8Page}, "<p>new</p>");
  EXPECT_EQ(utf8Calls, callsOfPreview({plainPage}, "<p>new</p>"));
  EXPECT_EQ(std::count(utf8Calls.begin(), utf8Calls.end(), "iconv_open"), 0);
  const std::vector<std::string> typedCalls = callsOfPreview({utf8Page}, "<p>D\xC3\xA9j\xC3\xA0</p>");
  EXPECT_EQ(std::count(typedCalls.begin(), typedCalls.end(), "iconv_open"), 0);
  const std::vector<std::string> legacyCalls = callsOfPreview({kWindows1252Page, kWindows1252Page}, "<p>new</p>");
  EXPECT_EQ(std::count(legacyCalls.begin(), legacyCalls.end(), "iconv_open"), 0);
}

// A page's charset is converted by the tables alone: a system that can
// convert nothing still writes the page in its charset.
TEST(PageCharsets, APagesCharsetNeedsNoConversionOfTheSystems) {
  VASK_SKIP_UNDER_WINE("the fault-injecting build of vask");
  ScratchFolder folder;
  writeFile(folder.path() / "p.html", kWindows1252Page);
  VaskOptions options;
  options.binary = VASK_FAULTY_BINARY;
  options.environment = {"VASK_FAULT=0:22:iconv_open"};
  VaskRun run =
      runVask(folder.path(), typeFileType("html") + chooseMethod(1) + typeText("<p>Déjà</p>") + kRunAndQuit, options);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(readFile(folder.path() / "p.html"), "<p>D\xE9j\xE0</p>\n" + kWindows1252Page + "\n" + M);
}

}  // namespace
}  // namespace vask::testing
