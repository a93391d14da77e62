/*
 * Walks the text byte by byte. ASCII is copied, while C0 controls and DEL become \xNN. A non-ASCII
 * byte either starts a valid UTF-8 sequence, copied whole, or is escaped alone.
 */
#include "platform/host/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace ravex::platform::host {

namespace {

void AppendEscape(std::string& out, const char* form, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, form, value);
  out += buf;
}

// The length of the valid UTF-8 sequence at text[i], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<uint8_t>(text[i]);
  std::size_t n = 0;
  uint32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  // The lead keeps its low payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  uint32_t cp = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms fail here, so E0 80 80 (an overlong U+0000) is escaped byte by byte.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x20 || b == 0x7F) {
      AppendEscape(out, "\\x%02x", b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t n = SequenceLength(text, i);
    if (n == 0) {
      AppendEscape(out, "\\x%02x", b);
      ++i;
      continue;
    }
    const auto second = static_cast<uint8_t>(text[i + 1]);
    if (b == 0xC2 && second < 0xA0) {
      AppendEscape(out, "\\u%04x", second);  // a C1 control
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace ravex::platform::host
