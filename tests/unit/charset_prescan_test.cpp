// The declaration a page or XML file makes in its first bytes, found as
// browsers find it.
#include "editor/charset_prescan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vask {
namespace {

// The page field is true for a meta declaration, and for an XML declaration only when an html tag
// follows it, as in the euc-jp row.
struct Case {
  const char* name;
  std::string head;
  const char* charset;  // nullptr: none is taken
  bool page;
};

// Labels come back as canonical names (cp1250 as windows-1250, koi8-r as KOI8-R); an unknown label
// is skipped for the next meta; content without http-equiv, a meta in a comment or in another
// tag's attribute, and one cut off by the end of the bytes give nothing.
TEST(CharsetPrescan, FindsTheDeclarationAsBrowsersDo) {
  const std::vector<Case> cases = {
      {"meta charset", "<html><head><meta charset=\"windows-1251\">", "windows-1251", true},
      {"latin1 is windows-1252", "<meta charset=latin1>", "windows-1252", true},
      {"any case, blanks around the label", "<META CharSet = ' GBK '>", "GBK", true},
      {"http-equiv and content", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-2\">",
       "ISO-8859-2", true},
      {"quoted inside content", "<meta content=\"text/html; charset='cp1250'\" http-equiv=content-type>",
       "windows-1250", true},
      {"content without http-equiv", "<meta content=\"text/html; charset=koi8-r\">", nullptr, false},
      {"inside a comment", "<!-- <meta charset=\"utf-8\"> --><meta charset=\"koi8-r\">", "KOI8-R", true},
      {"inside another tag's attribute", "<p title=\"<meta charset=koi8-r>\">x</p>", nullptr, false},
      {"an unknown label is passed over", "<meta charset=\"bogus\"><meta charset=\"big5\">", "Big5", true},
      {"the first of two charset attributes", "<meta charset=\"koi8-u\" charset=\"koi8-r\">", "KOI8-U", true},
      {"UTF-16 in a meta is UTF-8", "<meta charset=\"utf-16le\">", "UTF-8", true},
      {"x-user-defined is windows-1252", "<meta charset=x-user-defined>", "windows-1252", true},
      {"not a meta tag", "<metacharset=\"koi8-r\">", nullptr, false},
      {"cut off by the end of the bytes", "<meta charset=\"windows-1252\"", nullptr, false},
      {"XML declaration", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><rss>", "Shift_JIS", false},
      {"XML declaration of a page", "<?xml version='1.0' encoding='euc-jp'?>\n<html>", "EUC-JP", true},
      {"XML declaration not at the start", " <?xml version=\"1.0\" encoding=\"koi8-r\"?>", nullptr, false},
      {"no declaration", "<html><head><title>x</title></head>", nullptr, false},
  };
  for (const Case& c : cases) {
    // Names the row in every failure below, including the ASSERT that ends the test.
    SCOPED_TRACE(c.name);
    std::optional<Declaration> found = declarationIn(c.head);
    if (c.charset == nullptr) {
      // The streamed charset is evaluated only on failure, so found is read only when it holds a
      // value.
      EXPECT_FALSE(found.has_value()) << found->charset;
      continue;
    }
    // Stops at the first row that finds nothing, since the lines after it dereference found.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->charset, c.charset);
    EXPECT_EQ(found->page, c.page);
  }
}

TEST(CharsetPrescan, LooksOnlyAtTheFirst1024Bytes) {
  const std::string meta = "<meta charset=\"koi8-r\">";
  // With kDeclarationReach at 1024 and the 23-byte meta, 1001 spaces make the closing '>' the last
  // byte looked at; one more space pushes it past the reach, so nothing is found.
  const std::string within = std::string(kDeclarationReach - meta.size(), ' ') + meta;
  EXPECT_TRUE(declarationIn(within).has_value());
  EXPECT_FALSE(declarationIn(" " + within).has_value());
}

}  // namespace
}  // namespace vask
