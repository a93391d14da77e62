// How the resource sources store their texts: each UTF-8 literal becomes a
// static CP866 byte string at compile time, and TXT gives its address, so the
// tables below hold plain null-terminated code-page text as the screen needs it.
// Equal literals share one copy.
#pragma once

#include "platform/cp866.h"

namespace ravex::ui::detail {

template <auto Text>
inline constexpr auto kStoredText = Text;

}  // namespace ravex::ui::detail

#define TXT(lit) (::ravex::ui::detail::kStoredText<CP866(lit)>.c_str())
