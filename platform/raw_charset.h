#pragma once
// Shared by the platform files only: each system's own conversions, which
// charset.cpp turns to for the charsets the Encoding Standard does not
// define (a locale's, an ANSI code page's); the standard's charsets it
// converts with web_charset.h on every system alike.
#include "platform/charset.h"

namespace vask::platform {

Conversion systemConvertText(std::string_view from, std::string_view to, std::string_view text);

class SystemPieceConverter {
 public:
  SystemPieceConverter();
  ~SystemPieceConverter();
  SystemPieceConverter(const SystemPieceConverter&) = delete;
  SystemPieceConverter& operator=(const SystemPieceConverter&) = delete;

  bool open(std::string_view from, std::string_view to);
  PieceConversion convert(std::string_view piece, std::span<char> out);

  struct State;  // the system's own, in its source

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vask::platform
