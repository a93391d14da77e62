/*
 * Builds at compile time a table from printable ASCII to US key scan codes, and derives every code
 * from it: scan code in the high byte, character in the low byte. Cyrillic letters borrow the scan
 * code of the US key at their ЙЦУКЕН position, Alt codes keep the scan code with character 0, and
 * Ctrl bytes take their letter's key.
 */
#include "platform/host/key_table.h"

#include <array>
#include <cstdint>

#include "platform/cp866.h"

namespace ravex::platform::host {

namespace {

// Scan code of the US key that types each printable ASCII character, shifted
// or not.
constexpr std::array<uint8_t, 128> MakeAsciiScanCodes() {
  // Zero-initialised, so every character the rows below do not place, such as controls and DEL,
  // keeps scan code 0.
  std::array<uint8_t, 128> t{};
  constexpr std::string_view kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                        "zxcvbnm,./"};
  constexpr std::string_view kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                           "ZXCVBNM<>?"};
  constexpr uint8_t kFirstScan[] = {0x02, 0x10, 0x1E, 0x2C};
  // Each row's keys have consecutive scan codes from the row's first: 'q' is 0x10, so 'w' is 0x11.
  // The shifted row gives the same key, so 'Q' is 0x10 as well.
  for (int row = 0; row < 4; ++row) {
    for (std::size_t i = 0; i < kRows[row].size(); ++i) {
      t[static_cast<uint8_t>(kRows[row][i])] = static_cast<uint8_t>(kFirstScan[row] + i);
      t[static_cast<uint8_t>(kShifted[row][i])] = static_cast<uint8_t>(kFirstScan[row] + i);
    }
  }
  // Backslash, bar and space lie outside the four rows and are set by hand.
  t['\\'] = t['|'] = 0x2B;
  t[' '] = 0x39;
  return t;
}
constexpr std::array<uint8_t, 128> kAsciiScan = MakeAsciiScanCodes();

// The Cyrillic letters in alphabetical order (а..я) and the US key each one
// shares its position with on the ЙЦУКЕН layout.
constexpr std::string_view kCyrillicKeys = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";

uint8_t CyrillicScan(uint8_t ch) {
  int index = -1;
  if (ch >= 0x80 && ch <= 0x9F)
    index = ch - 0x80;  // А..Я
  else if (ch >= 0xA0 && ch <= 0xAF)
    index = ch - 0xA0;  // а..п
  else if (ch >= 0xE0 && ch <= 0xEF)
    index = ch - 0xE0 + 16;  // р..я
  // The three CP866 ranges give one index 0..31 into the 32-letter list: А (0x80) and а (0xA0)
  // both give 0, the letter 'f', whose scan code is 0x21.
  if (index >= 0)
    return kAsciiScan[static_cast<uint8_t>(kCyrillicKeys[static_cast<std::size_t>(index)])];
  if (ch == 0xF0 || ch == 0xF1) return kAsciiScan['`'];  // Ё ё
  return 0;  // box drawing and the like: typed with Alt and the keypad, no key position
}

struct Named {
  std::string_view name;
  KeyCode code;
};
constexpr Named kNamedKeys[] = {
    {"Enter", keys::kEnter},
    {"Esc", keys::kEsc},
    {"Tab", keys::kTab},
    {"Space", keys::kSpace},
    {"Backspace", keys::kBackspace},
    {"Up", keys::kUp},
    {"Down", keys::kDown},
    {"Left", keys::kLeft},
    {"Right", keys::kRight},
    {"Home", keys::kHome},
    {"End", keys::kEnd},
    {"PgUp", keys::kPgUp},
    {"PgDn", keys::kPgDn},
    {"Ins", keys::kIns},
    {"Del", keys::kDel},
    {"F1", keys::kF1},
    {"F2", keys::kF2},
    {"F3", keys::kF3},
    {"F4", keys::kF4},
    {"F5", keys::kF5},
    {"F6", keys::kF6},
    {"F7", keys::kF7},
    {"F8", keys::kF8},
    {"F9", keys::kF9},
    {"F10", keys::kF10},
    {"F11", 0x8500},
    {"F12", 0x8600},
    {"Gray+", keys::kGrayPlus},
    {"Gray-", keys::kGrayMinus},
};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

std::optional<KeyCode> KeyForCharacter(char32_t cp) {
  if (cp == '+') return keys::kGrayPlus;
  if (cp == '-') return keys::kGrayMinus;
  // Only after + and - have taken the gray codes: 'a' gives (0x1E << 8) | 0x61 = 0x1E61.
  if (cp >= 0x20 && cp < 0x7F) return static_cast<KeyCode>((kAsciiScan[cp] << 8) | cp);
  if (cp < 0x80) return std::nullopt;  // control characters are keys of their own
  const auto b = UnicodeToCp866(cp);
  // A non-ASCII character that CP866 maps below 0x80 is refused. Box-drawing bytes pass, with scan
  // code 0 and the byte alone.
  if (!b || *b < 0x80) return std::nullopt;
  return static_cast<KeyCode>((CyrillicScan(*b) << 8) | *b);
}

std::optional<KeyCode> AltKeyForLetter(char letter) {
  const char c = Lower(letter);
  if (c < 'a' || c > 'z') return std::nullopt;
  // 'X' lowers to 'x', whose scan code is 0x2D, giving 0x2D00.
  return static_cast<KeyCode>(kAsciiScan[static_cast<uint8_t>(c)] << 8);
}

KeyCode CtrlKeyForByte(unsigned char b) {
  // Byte 0x01 takes the scan code of 'a' and gives 0x1E01. Any byte not handled here or in the
  // cases below gives 0.
  if (b >= 0x01 && b <= 0x1A) return static_cast<KeyCode>((kAsciiScan['a' + b - 1] << 8) | b);
  switch (b) {
    case 0x00:
      return 0x0300;  // Ctrl-@
    case 0x1D:
      return 0x1B1D;  // Ctrl-]
    case 0x1E:
      return 0x071E;  // Ctrl-^
    case 0x1F:
      return 0x0C1F;  // Ctrl-_
    default:
      return 0;
  }
}

std::optional<KeyCode> NamedKey(std::string_view name) {
  for (const auto& k : kNamedKeys)
    if (SameName(name, k.name)) return k.code;
  // Tried only when no fixed name matches. The prefix is compared without case, so "alt-q" equals
  // "Alt-Q". A fifth character that is not a letter gives nothing.
  if (name.size() == 5 && SameName(name.substr(0, 4), "Alt-")) return AltKeyForLetter(name[4]);
  return std::nullopt;
}

}  // namespace ravex::platform::host
