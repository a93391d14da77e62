// Small helpers for tests that look for the program's texts on the screen.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/cp866.h"
#include "platform/devices.h"

namespace ravex::ui::testing {

// A UTF-8 literal as the CP866 bytes the screen holds.
inline std::string Cp(const char* utf8) {
  return platform::Utf8ToCp866(utf8).value_or("?");
}

// The key that types character c (scan code left 0: nothing looks at it).
inline platform::KeyCode Typed(char c) {
  return static_cast<uint8_t>(c);
}

inline int Len(const std::string& s) {
  return static_cast<int>(s.size());
}

}  // namespace ravex::ui::testing
