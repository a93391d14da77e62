/*
 * Converts between CP866 bytes and UTF-8 in both directions through kCp866ToUnicode. Decoding maps
 * each byte to its code point; encoding looks most code points up in a reverse array built once
 * and falls back to UnicodeToCp866's linear search for the rest.
 */
#include "platform/cp866.h"

namespace ravex::platform {

// Encodes by length class; for example U+0416 gives 0xC0|0x10 = D0 and 0x80|0x16 = 96.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char c : cp866) AppendUtf8(out, kCp866ToUnicode[static_cast<unsigned char>(c)]);
  return out;
}

namespace {
// The reverse map, built once: the forward table is the single source.
struct ReverseMap {
  // Indexed by code point; -1 marks a code point with no byte.
  std::array<int16_t, 0x2600> low{};  // code points below 2600h
  ReverseMap() {
    low.fill(-1);
    for (int i = 0; i < 256; ++i) {
      const char32_t cp = kCp866ToUnicode[static_cast<std::size_t>(i)];
      if (cp < low.size()) low[cp] = static_cast<int16_t>(i);
    }
    // Applied last, so bytes 00h-7Fh map from themselves rather than from the ROM-font glyph code
    // points the forward table gives the control range.
    for (int i = 0; i < 0x80; ++i) low[static_cast<std::size_t>(i)] = static_cast<int16_t>(i);
  }
};
}  // namespace

std::optional<std::string> Utf8ToCp866(std::string_view utf8) {
  static const ReverseMap map;
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, i);
    int b = -1;
    // U+0416 comes from the array as 86h; U+263A is at or above 2600h, so the search finds 01h. A
    // malformed sequence decodes to U+FFFD, which has no byte, so the whole conversion gives
    // nothing.
    if (cp < map.low.size()) {
      b = map.low[cp];
    } else if (auto x = UnicodeToCp866(cp)) {
      b = *x;
    }
    if (b < 0) return std::nullopt;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

}  // namespace ravex::platform
