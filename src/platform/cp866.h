// Code page 866, the only character set the program knows.  Every text the
// program holds is CP866 bytes; the host speaks UTF-8, so names, screen glyphs
// and standard output cross this table on their way out and back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravex::platform {

// Unicode code point of every CP866 byte.  The control range carries the glyphs
// of the PC ROM font, because that is what a byte in video memory shows.
// Eight to a row, so that a row and column give the byte.
// clang-format off
inline constexpr std::array<char32_t, 256> kCp866ToUnicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
// clang-format on

// CP866 byte for a code point, or nothing when the code page cannot write it.
constexpr std::optional<uint8_t> UnicodeToCp866(char32_t cp) {
  // ASCII, controls included, is itself: texts carry line ends and BEL.
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  for (std::size_t i = 0; i < 256; ++i)
    if (kCp866ToUnicode[i] == cp) return static_cast<uint8_t>(i);
  return std::nullopt;
}

// Decodes one UTF-8 sequence at s[i]; advances i.  Malformed input gives
// U+FFFD and skips one byte, so a caller can never loop forever.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k) -> int {
    if (i + k >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[i + k]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0) {
    const int c1 = cont(1);
    if (c1 >= 0 && b0 >= 0xC2) {
      i += 2;
      return (char32_t(b0 & 0x1F) << 6) | char32_t(c1);
    }
  } else if ((b0 & 0xF0) == 0xE0) {
    const int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1;
    if (c2 >= 0) {
      const char32_t cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(c1) << 6) | char32_t(c2);
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
        i += 3;
        return cp;
      }
    }
  } else if ((b0 & 0xF8) == 0xF0) {
    const int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1, c3 = c2 >= 0 ? cont(3) : -1;
    if (c3 >= 0) {
      const char32_t cp =
          (char32_t(b0 & 0x07) << 18) | (char32_t(c1) << 12) | (char32_t(c2) << 6) | char32_t(c3);
      if (cp >= 0x10000 && cp <= 0x10FFFF) {
        i += 4;
        return cp;
      }
    }
  }
  ++i;
  return 0xFFFD;
}

void AppendUtf8(std::string& out, char32_t cp);

// CP866 bytes to UTF-8 (every byte has a code point, so this cannot fail).
std::string Cp866ToUtf8(std::string_view cp866);
// UTF-8 to CP866; nothing when some character has no CP866 byte.
std::optional<std::string> Utf8ToCp866(std::string_view utf8);

// A UTF-8 literal turned into CP866 bytes at compile time: the program's texts
// are written readably in the source and stored as the code page needs them.
template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  consteval std::size_t Cp866Length() const {
    std::size_t n = 0;
    const std::string_view v(text, N - 1);
    for (std::size_t i = 0; i < v.size();) {
      DecodeUtf8(v, i);
      ++n;
    }
    return n;
  }
};

template <std::size_t N>
struct Cp866Text {
  std::array<char, N + 1> bytes{};
  constexpr std::string_view view() const { return {bytes.data(), N}; }
  constexpr const char* c_str() const { return bytes.data(); }
  constexpr operator std::string_view() const { return view(); }
};

template <Utf8Literal L>
consteval auto Cp866() {
  constexpr std::size_t n = L.Cp866Length();
  Cp866Text<n> out{};
  const std::string_view v(L.text, sizeof(L.text) - 1);
  std::size_t k = 0;
  for (std::size_t i = 0; i < v.size();) {
    const char32_t cp = DecodeUtf8(v, i);
    const auto b = UnicodeToCp866(cp);
    if (!b) throw "text has a character that code page 866 cannot hold";
    out.bytes[k++] = static_cast<char>(*b);
  }
  return out;
}

}  // namespace ravex::platform

// CP866("Текст") is a constexpr Cp866Text holding the code-page bytes.
#define CP866(lit) (::ravex::platform::Cp866<::ravex::platform::Utf8Literal(lit)>())
