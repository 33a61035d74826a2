/*
 * Routes text between charsets: between UTF-8 and a charset the web tables know, the conversion
 * uses those tables one character at a time, and any other pair goes to the system's converter.
 * convertText handles a whole text at once and stops at the first character that fails.
 * PieceConverter picks its route once, in open, and keeps it in State; each later convert call
 * dispatches on that route. fromWeb and toWeb check for room before every character, so a full
 * buffer stops them between characters, never inside one.
 */
#include "platform/charset.h"

#include "platform/raw_charset.h"
#include "platform/unicode.h"
#include "platform/web_charset.h"

namespace vask::platform {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";

// Each decoded step writes at most two code points of four bytes.
constexpr std::size_t kMostDecodedBytes = 8;

// Both failures stop at the character's start with the text before it kept: invalid UTF-8 (length
// 0) and a code point the charset has no bytes for (count 0).
Conversion encodeText(WebCharset charset, std::string_view text) {
  Conversion result;
  result.outcome = ConversionOutcome::Done;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Sequence sequence = utf8CharacterAt(text, at);
    char bytes[kMostWebBytes];
    const std::size_t count = sequence.length == 0 ? 0 : encodeInWebCharset(charset, sequence.point, bytes);
    if (count == 0) {
      result.outcome = ConversionOutcome::Stopped;
      result.stoppedAt = at;
      return result;
    }
    result.text.append(bytes, count);
    at += sequence.length;
  }
  return result;
}

Conversion decodeText(WebCharset charset, std::string_view text) {
  Conversion result;
  result.outcome = ConversionOutcome::Done;
  auto put = [&](char byte) { result.text += byte; };
  for (std::size_t at = 0; at < text.size();) {
    // Each step decodes from at onward; any kind but Character, including a sequence cut by the
    // text's end, stops the whole conversion there.
    const WebDecoded decoded = decodeFromWebCharset(charset, text.substr(at));
    if (decoded.kind != WebDecodedKind::Character) {
      result.outcome = ConversionOutcome::Stopped;
      result.stoppedAt = at;
      return result;
    }
    for (std::uint8_t point = 0; point < decoded.count; ++point) putUtf8(decoded.points[point], put);
    at += decoded.length;
  }
  return result;
}

}  // namespace

Conversion convertText(std::string_view from, std::string_view to, std::string_view text) {
  // The tables are tried only when one side is spelled exactly "UTF-8"; every other pair, or a
  // name the tables lack, goes to the system.
  if (from == kUtf8)
    if (std::optional<WebCharset> charset = webCharsetNamed(to)) return encodeText(*charset, text);
  if (to == kUtf8)
    if (std::optional<WebCharset> charset = webCharsetNamed(from)) return decodeText(*charset, text);
  return systemConvertText(from, to, text);
}

enum class PieceWay : std::uint8_t { FromWeb, ToWeb, BySystem };

struct PieceConverter::State {
  PieceWay way = PieceWay::BySystem;
  WebCharset web;
  SystemPieceConverter system;
};

PieceConverter::PieceConverter() = default;
PieceConverter::~PieceConverter() = default;

bool PieceConverter::open(std::string_view from, std::string_view to) {
  state_.reset();
  auto state = std::make_unique<State>();
  // The way starts as FromWeb and is overwritten below when the match is on the other side or
  // there is none.
  std::optional<WebCharset> web = to == kUtf8 ? webCharsetNamed(from) : std::nullopt;
  state->way = PieceWay::FromWeb;
  if (!web && from == kUtf8) {
    web = webCharsetNamed(to);
    state->way = PieceWay::ToWeb;
  }
  if (web) {
    state->web = *web;
  } else {
    state->way = PieceWay::BySystem;
    // The earlier reset leaves state_ empty, so a failure here leaves isOpen false.
    if (!state->system.open(from, to)) return false;
  }
  state_ = std::move(state);
  return true;
}

namespace {

PieceConversion fromWeb(WebCharset charset, std::string_view piece, std::span<char> out) {
  PieceConversion result;
  auto put = [&](char byte) { out[result.written++] = byte; };
  while (result.read < piece.size()) {
    // The room check comes before decoding: one step writes at most kMostDecodedBytes, so put
    // never runs past out, and read and written still count what was done.
    if (out.size() - result.written < kMostDecodedBytes) {
      result.outcome = PieceOutcome::OutputFull;
      return result;
    }
    const WebDecoded decoded = decodeFromWebCharset(charset, piece.substr(result.read));
    switch (decoded.kind) {
      case WebDecodedKind::Character:
        for (std::uint8_t point = 0; point < decoded.count; ++point) putUtf8(decoded.points[point], put);
        result.read += decoded.length;
        break;
      case WebDecodedKind::Invalid:
        result.outcome = PieceOutcome::Invalid;
        result.invalidLength = decoded.length;
        return result;
      case WebDecodedKind::Incomplete:
        result.outcome = PieceOutcome::Incomplete;
        return result;
    }
  }
  return result;
}

PieceConversion toWeb(WebCharset charset, std::string_view piece, std::span<char> out) {
  PieceConversion result;
  while (result.read < piece.size()) {
    if (out.size() - result.written < kMostWebBytes) {
      result.outcome = PieceOutcome::OutputFull;
      return result;
    }
    const Utf8Sequence sequence = utf8CharacterAt(piece, result.read);
    if (sequence.length == 0) {
      // A sequence cut by the piece's end is Incomplete, so the caller can carry it into the next
      // piece; anything else is Invalid.
      result.outcome = isCutUtf8(piece, result.read) ? PieceOutcome::Incomplete : PieceOutcome::Invalid;
      return result;
    }
    char bytes[kMostWebBytes];
    const std::size_t count = encodeInWebCharset(charset, sequence.point, bytes);
    if (count == 0) {
      result.outcome = PieceOutcome::Invalid;
      result.invalidLength = sequence.length;
      return result;
    }
    for (std::size_t at = 0; at < count; ++at) out[result.written++] = bytes[at];
    result.read += sequence.length;
  }
  return result;
}

}  // namespace

// state_ is dereferenced without a check, so open must have returned true first.
PieceConversion PieceConverter::convert(std::string_view piece, std::span<char> out) {
  switch (state_->way) {
    case PieceWay::FromWeb:
      return fromWeb(state_->web, piece, out);
    case PieceWay::ToWeb:
      return toWeb(state_->web, piece, out);
    case PieceWay::BySystem:
      return state_->system.convert(piece, out);
  }
  // Reached only for a way outside the three values; it returns a default result, which reads Done
  // with nothing read.
  return {};
}

}  // namespace vask::platform
