// How keys of a PC keyboard are written as BIOS key codes: the scan code of
// the key position in the high byte, the character (CP866) in the low byte.
// The terminal decoder and the key script share these tables, so a key typed
// at the terminal and the same key named in a script give the same code.
#pragma once

#include <optional>
#include <string_view>

#include "platform/devices.h"

namespace ravex::platform::host {

// The key that types a character (a Unicode code point), as a PC with a
// Russian (ЙЦУКЕН) layout beside the US one would report it; nothing when code
// page 866 cannot hold the character or it is a control character.  The main
// keyboard's + and - give the gray keypad codes, which the program treats as
// the same keys.
std::optional<KeyCode> KeyForCharacter(char32_t cp);

// Alt with a Latin letter (either case): scan code, character 0.
std::optional<KeyCode> AltKeyForLetter(char letter);

// Ctrl with a letter, as the terminal sends it (bytes 01h..1Ah).
KeyCode CtrlKeyForByte(unsigned char b);

// A key name of the key script ("Enter", "F10", "Gray+", "Alt-X"), compared
// without regard to case.
std::optional<KeyCode> NamedKey(std::string_view name);

}  // namespace ravex::platform::host
