// Each charset the Encoding Standard defines, in a page that declares it: a
// text typed in UTF-8 gets the bytes the standard's encoder writes for it,
// the same on every system (this runs against vask.exe under Wine too), a
// character the charset lacks becomes a numeric character reference, and the
// preview and vask --show decode the page's bytes back to what was typed.
// The expected bytes come from the standard's indexes by hand: a few
// characters of each charset with their pointers, made into bytes here as
// the standard says; every character of a single-byte charset reads back as
// typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scripts.h"
#include "tests/support/vask_process.h"

namespace vask::testing {
namespace {

enum class Form { SingleByte, ShiftJis, EucJp, EucKr, Big5, Gb };

struct Character {
  const char* typed;
  unsigned pointer;
  const char* bytes = nullptr;  // written out where no pointer makes them
};

struct WebPage {
  const char* label;  // as the page declares it
  const char* name;   // as the preview names it
  Form form;
  std::vector<Character> inside;
  const char* outside;    // a character the charset lacks
  const char* reference;  // what the page gets for it
};

const std::vector<WebPage> kPages = {
    {"ibm866", "IBM866", Form::SingleByte, {{"Ж", 6}, {"д", 36}, {"╬", 78}}, "☃", "&#9731;"},
    {"iso-8859-2", "ISO-8859-2", Form::SingleByte, {{"Ł", 35}, {"ż", 63}, {"č", 104}}, "☃", "&#9731;"},
    {"iso-8859-3", "ISO-8859-3", Form::SingleByte, {{"Ħ", 33}, {"ĝ", 120}, {"ş", 58}}, "☃", "&#9731;"},
    {"iso-8859-4", "ISO-8859-4", Form::SingleByte, {{"Ā", 64}, {"ķ", 115}, {"Ų", 89}}, "☃", "&#9731;"},
    {"iso-8859-5", "ISO-8859-5", Form::SingleByte, {{"Ж", 54}, {"д", 84}, {"№", 112}}, "☃", "&#9731;"},
    {"iso-8859-6", "ISO-8859-6", Form::SingleByte, {{"ع", 89}, {"ر", 81}, {"ب", 72}}, "☃", "&#9731;"},
    {"iso-8859-7", "ISO-8859-7", Form::SingleByte, {{"€", 36}, {"Ω", 89}, {"ά", 92}}, "☃", "&#9731;"},
    {"iso-8859-8", "ISO-8859-8", Form::SingleByte, {{"ש", 121}, {"ל", 108}, {"ם", 109}}, "☃", "&#9731;"},
    {"iso-8859-8-i", "ISO-8859-8-I", Form::SingleByte, {{"ע", 114}, {"ב", 97}, {"ר", 120}}, "☃", "&#9731;"},
    {"iso-8859-10", "ISO-8859-10", Form::SingleByte, {{"Đ", 41}, {"Ŋ", 47}, {"ĸ", 127}}, "☃", "&#9731;"},
    {"iso-8859-13", "ISO-8859-13", Form::SingleByte, {{"ą", 96}, {"ų", 120}, {"’", 127}}, "☃", "&#9731;"},
    {"iso-8859-14", "ISO-8859-14", Form::SingleByte, {{"Ẁ", 40}, {"ŵ", 112}, {"Ḃ", 33}}, "☃", "&#9731;"},
    {"iso-8859-15", "ISO-8859-15", Form::SingleByte, {{"€", 36}, {"Š", 38}, {"œ", 61}}, "☃", "&#9731;"},
    {"iso-8859-16", "ISO-8859-16", Form::SingleByte, {{"Ș", 42}, {"ț", 126}, {"Ă", 67}}, "☃", "&#9731;"},
    {"koi8-r", "KOI8-R", Form::SingleByte, {{"Ё", 51}, {"ж", 86}, {"щ", 93}}, "☃", "&#9731;"},
    {"koi8-u", "KOI8-U", Form::SingleByte, {{"Є", 52}, {"Ї", 55}, {"ґ", 45}}, "☃", "&#9731;"},
    {"macintosh", "macintosh", Form::SingleByte, {{"π", 57}, {"Ω", 61}, {"™", 42}}, "☃", "&#9731;"},
    {"windows-874", "windows-874", Form::SingleByte, {{"ไ", 100}, {"ท", 55}, {"ย", 66}}, "☃", "&#9731;"},
    {"windows-1250", "windows-1250", Form::SingleByte, {{"Ř", 88}, {"Š", 10}, {"„", 4}}, "☃", "&#9731;"},
    {"windows-1251", "windows-1251", Form::SingleByte, {{"Ђ", 0}, {"ђ", 16}, {"€", 8}}, "☃", "&#9731;"},
    {"windows-1252", "windows-1252", Form::SingleByte, {{"€", 0}, {"Š", 10}, {"‰", 9}}, "☃", "&#9731;"},
    {"windows-1253", "windows-1253", Form::SingleByte, {{"Ά", 34}, {"Ω", 89}, {"€", 0}}, "☃", "&#9731;"},
    {"windows-1254", "windows-1254", Form::SingleByte, {{"Ğ", 80}, {"Ş", 94}, {"ı", 125}}, "☃", "&#9731;"},
    {"windows-1255", "windows-1255", Form::SingleByte, {{"₪", 36}, {"ש", 121}, {"ל", 108}}, "☃", "&#9731;"},
    {"windows-1256", "windows-1256", Form::SingleByte, {{"پ", 1}, {"گ", 16}, {"€", 0}}, "☃", "&#9731;"},
    {"windows-1257", "windows-1257", Form::SingleByte, {{"Ā", 66}, {"Ū", 91}, {"ž", 126}}, "☃", "&#9731;"},
    {"windows-1258",
     "windows-1258",
     Form::SingleByte,
     {{"ê", 106}, {"\u0301", 108}, {"ư", 125}, {"₫", 126}},
     "☃",
     "&#9731;"},
    {"x-mac-cyrillic", "x-mac-cyrillic", Form::SingleByte, {{"Ґ", 34}, {"Ж", 6}, {"€", 127}}, "☃", "&#9731;"},
    {"shift_jis",
     "Shift_JIS",
     Form::ShiftJis,
     {{"日", 3569}, {"本", 4007}, {"語", 2237}, {"ｶ", 0, "\xB6"}},
     "é",
     "&#233;"},
    {"euc-jp", "EUC-JP", Form::EucJp, {{"日", 3569}, {"本", 4007}, {"語", 2237}, {"ｶ", 0, "\x8E\xB6"}}, "é", "&#233;"},
    {"euc-kr", "EUC-KR", Form::EucKr, {{"한", 13444}, {"국", 9240}, {"어", 11763}}, "☃", "&#9731;"},
    {"big5", "Big5", Form::Big5, {{"中", 5561}, {"文", 5626}, {"字", 5859}}, "☃", "&#9731;"},
    {"gbk", "GBK", Form::Gb, {{"中", 16293}, {"文", 14761}, {"字", 16489}}, "😀", "&#128512;"},
    {"gb18030",
     "gb18030",
     Form::Gb,
     {{"中", 16293}, {"文", 14761}, {"字", 16489}, {"😀", 0, "\x94\x39\xFC\x36"}},
     "\uE5E5",
     "&#58853;"},
};

std::string bytesOf(Form form, const Character& c) {
  if (c.bytes != nullptr) return c.bytes;
  const unsigned p = c.pointer;
  auto bytes = [](std::initializer_list<unsigned> each) {
    std::string out;
    for (unsigned byte : each) out += static_cast<char>(byte);
    return out;
  };
  switch (form) {
    case Form::SingleByte:
      return bytes({0x80 + p});
    case Form::ShiftJis: {
      const unsigned lead = p / 188, trail = p % 188;
      return bytes({lead + (lead < 0x1F ? 0x81u : 0xC1u), trail + (trail < 0x3F ? 0x40u : 0x41u)});
    }
    case Form::EucJp:
      return bytes({p / 94 + 0xA1, p % 94 + 0xA1});
    case Form::EucKr:
      return bytes({p / 190 + 0x81, p % 190 + 0x41});
    case Form::Big5:
      return bytes({p / 157 + 0x81, p % 157 + (p % 157 < 0x3F ? 0x40u : 0x62u)});
    case Form::Gb:
      return bytes({p / 190 + 0x81, p % 190 + (p % 190 < 0x3F ? 0x40u : 0x41u)});
  }
  return {};
}

std::string headOf(const WebPage& page) {
  return std::string("<html><head><meta charset=\"") + page.label + "\"></head>\n";
}

// The page's characters as typed, and as the page holds them.
struct Typed {
  std::string typed, written;
};
Typed charactersOf(const WebPage& page) {
  Typed characters;
  for (const Character& c : page.inside) {
    characters.typed += c.typed;
    characters.written += bytesOf(page.form, c);
  }
  return characters;
}

std::string pageFile(const WebPage& page) { return std::string("page-") + page.label + ".html"; }

// Where the page's diff starts in output, after the note that names the
// charset it is decoded from and the file's names; npos when it is not there.
std::size_t decodedDiffAt(const std::string& output, const WebPage& page) {
  const std::string file = pageFile(page);
  const std::string names = "\n--- " + file + "\n+++ " + file + "\n";
  const std::size_t at = output.find(names);
  if (at == std::string::npos) return at;
  const std::string note = "\n(" + std::string(page.name) + ", shown as UTF-8";
  const std::size_t noteAt = output.rfind("\n(", at);
  if (noteAt == std::string::npos || output.compare(noteAt, note.size(), note) != 0) return std::string::npos;
  return at + names.size();
}

// Whether output shows the page's diff with lines, before the next file's.
bool showsDecoded(const std::string& output, const WebPage& page, const std::string& lines) {
  const std::size_t at = decodedDiffAt(output, page);
  if (at == std::string::npos) return false;
  const std::size_t found = output.find(lines, at);
  return found != std::string::npos && found < output.find("\n--- ", at);
}

TEST(WebCharsets, EachPageGetsTheStandardsBytesAndShowsThemDecoded) {
  for (const WebPage& page : kPages) {
    SCOPED_TRACE(page.label);
    const auto [typed, written] = charactersOf(page);
    const std::string head = headOf(page);
    ScratchFolder folder;
    writeFile(folder.path() / "page.html", head + "<p>" + written + "</p>\n</html>\n");
    VaskOptions options;
    options.arguments = {"--preview"};
    VaskRun run = runVask(folder.path(),
                          typeFileType("html") + chooseReplace("<p>" + typed + "</p>") +
                              typeText("<p>" + typed + " " + page.outside + "</p>") + "5\ny\ny\n~",
                          options);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\n(" + std::string(page.name) + ", shown as UTF-8: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n-<p>" + typed + "</p>\n+<p>" + typed + " " + page.reference + "</p>\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(folder.path() / "page.html"),
              head + "<p>" + written + " " + page.reference + "</p>\n</html>\n\n" + kMarker);
  }
}

// vask --show decodes each page with the same tables as the preview, and
// says so alike: both show the line the run kept decoded, in one run over a
// page of every charset.
TEST(WebCharsets, ShowDecodesEachPageAsThePreviewDoes) {
  ScratchFolder folder;
  for (const WebPage& page : kPages)
    writeFile(folder.path() / pageFile(page),
              headOf(page) + "<p>" + charactersOf(page).written + "</p>\n<p>old</p>\n</html>\n");
  VaskOptions options;
  options.arguments = {"--preview"};
  const VaskRun run =
      runVask(folder.path(), typeFileType("html") + chooseReplace("<p>old</p>") + typeText("<p>new</p>") + "5\ny\ny\n~",
              options);
  ASSERT_EQ(run.status, 0) << run.output;
  options.arguments = {"--show"};
  const VaskRun shown = runVask(folder.path(), "", options);
  ASSERT_EQ(shown.status, 0) << shown.output;
  for (const WebPage& page : kPages) {
    SCOPED_TRACE(page.label);
    const std::string lines = " <p>" + charactersOf(page).typed + "</p>\n-<p>old</p>\n+<p>new</p>\n";
    EXPECT_TRUE(showsDecoded(run.output, page, lines)) << run.output;
    EXPECT_TRUE(showsDecoded(shown.output, page, lines)) << shown.output;
  }
}

// The characters that the preview shows for a decoded line of a page
// holding every byte from 0x80 on, as typed: a C1 control shown as M-^X is
// that control, a byte the charset has no character for (\xHH) is none.
struct ReadBack {
  std::string typed;  // in UTF-8
  std::string bytes;  // the page's bytes that have a character
};
ReadBack readBack(std::string_view shown, std::string_view bytes) {
  ReadBack back;
  std::size_t byte = 0;
  for (std::size_t at = 0; at < shown.size(); ++byte) {
    if (shown.substr(at, 2) == "\\x") {
      at += 4;
      continue;
    }
    back.bytes += bytes[byte];
    if (shown.substr(at, 3) == "M-^") {
      const unsigned point = 0x80 + static_cast<unsigned>(shown[at + 3] - '@');
      back.typed += static_cast<char>(0xC0 | (point >> 6));
      back.typed += static_cast<char>(0x80 | (point & 0x3F));
      at += 4;
      continue;
    }
    std::size_t length = 1;
    while (at + length < shown.size() && (static_cast<unsigned char>(shown[at + length]) & 0xC0) == 0x80) ++length;
    back.typed += shown.substr(at, length);
    at += length;
  }
  return back;
}

// Each single-byte page reads back as typed: every character the preview
// decodes from its bytes, typed as a fragment and a text, finds those bytes
// and writes them again, the same on every system.
TEST(WebCharsets, EachSingleByteCharacterReadsBackAsTyped) {
  std::string high;
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
  ScratchFolder folder;
  for (const WebPage& page : kPages)
    if (page.form == Form::SingleByte)
      writeFile(folder.path() / pageFile(page), headOf(page) + "<p>" + high + "</p>\n<p>old</p>\n");
  VaskOptions options;
  options.arguments = {"--preview"};
  const VaskRun preview =
      runVask(folder.path(), typeFileType("html") + chooseReplace("<p>old</p>") + typeText("<p>new</p>") + "5\ny\nn\n~",
              options);
  ASSERT_EQ(preview.status, 0) << preview.output;
  for (const WebPage& page : kPages) {
    if (page.form != Form::SingleByte) continue;
    SCOPED_TRACE(page.label);
    const std::size_t at = decodedDiffAt(preview.output, page);
    ASSERT_NE(at, std::string::npos) << preview.output;
    const std::size_t line = preview.output.find("\n <p>", at);
    ASSERT_NE(line, std::string::npos) << preview.output;
    const std::size_t start = line + 5;
    const ReadBack back = readBack(preview.output.substr(start, preview.output.find("</p>\n", start) - start), high);
    EXPECT_GE(back.bytes.size(), 80u);  // ISO-8859-6 has the fewest
    const std::filesystem::path file = folder.path() / "back" / page.label / "page.html";
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, headOf(page) + "<p>" + back.bytes + "</p>\n");
    const VaskRun run =
        runVask(folder.path(), typeFileType("html") + typeDirectory("back/" + std::string(page.label) + "/") +
                                   chooseReplace("<p>" + back.typed + "</p>") + typeText("<p>" + back.typed + "!</p>") +
                                   kRunAndQuit);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(file), headOf(page) + "<p>" + back.bytes + "!</p>\n\n" + kMarker) << run.output;
  }
}

}  // namespace
}  // namespace vask::testing
