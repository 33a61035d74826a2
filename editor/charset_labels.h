#pragma once
// The labels browsers accept for a charset, in a <meta> or an XML
// declaration: pure logic.
#include <optional>
#include <string_view>

namespace vask {

// The charset's name as browsers name it ("windows-1252", "Shift_JIS",
// "UTF-8"), for a label browsers accept, matched as they match it (blanks
// around it dropped, any case); none for any other label. As in every
// browser, "latin1", "iso-8859-1" and "us-ascii" are windows-1252.
std::optional<std::string_view> charsetOfLabel(std::string_view label);

}  // namespace vask
