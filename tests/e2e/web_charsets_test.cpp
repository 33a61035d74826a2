// Each charset the Encoding Standard defines, in a page that declares it: a
// text typed in UTF-8 gets the bytes the standard's encoder writes for it,
// the same on every system (this runs against vask.exe under Wine too), a
// character the charset lacks becomes a numeric character reference, and the
// preview decodes the page's bytes back to what was typed. The expected bytes
// come from the standard's indexes by hand: a few characters of each charset
// with their pointers, made into bytes here as the standard says.
#include <gtest/gtest.h>

#include <string>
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

TEST(WebCharsets, EachPageGetsTheStandardsBytesAndShowsThemDecoded) {
  for (const WebPage& page : kPages) {
    SCOPED_TRACE(page.label);
    std::string typed, written;
    for (const Character& c : page.inside) {
      typed += c.typed;
      written += bytesOf(page.form, c);
    }
    const std::string head = std::string("<html><head><meta charset=\"") + page.label + "\"></head>\n";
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

}  // namespace
}  // namespace vask::testing
