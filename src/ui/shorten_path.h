// Cutting a long path to an exact width for a field of the screen: the drive
// and the start of the directory, "...", and the file name are kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravex::ui {

// The narrowest field a path is shortened for.
inline constexpr int16_t kShortestPathField = 19;

// path ("X:\..." ) shown in exactly maximum characters, or in fewer when it
// is already that short; nothing when it is no full path, when maximum is
// below kShortestPathField, or when the name alone leaves no room.
std::optional<std::string> ShortenPath(std::string_view path, int16_t maximum);

}  // namespace ravex::ui
