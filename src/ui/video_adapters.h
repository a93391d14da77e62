// Which video adapters and displays the machine has, found the way the
// published PC video-subsystem identification does it: display combination,
// EGA information, then probing the CRT controllers of the colour and the
// monochrome adapter.
#pragma once

#include <cstdint>

#include "platform/video_bios.h"

namespace ravex::ui {

// Adapter codes.
inline constexpr uint8_t kAdapterNone = 0;
inline constexpr uint8_t kAdapterMda = 1;
inline constexpr uint8_t kAdapterCga = 2;
inline constexpr uint8_t kAdapterEga = 3;
inline constexpr uint8_t kAdapterMcga = 4;
inline constexpr uint8_t kAdapterVga = 5;
inline constexpr uint8_t kAdapterHercules = 0x80;
inline constexpr uint8_t kAdapterHerculesPlus = 0x81;
inline constexpr uint8_t kAdapterHerculesInColor = 0x82;

// Display codes.
inline constexpr uint8_t kDisplayNone = 0;
inline constexpr uint8_t kDisplayMdaMono = 1;
inline constexpr uint8_t kDisplayCgaColour = 2;
inline constexpr uint8_t kDisplayEgaColour = 3;
inline constexpr uint8_t kDisplayPs2Mono = 4;
inline constexpr uint8_t kDisplayPs2Colour = 5;

struct VideoPair {
  uint8_t adapter = kAdapterNone;
  uint8_t display = kDisplayNone;
  friend bool operator==(VideoPair, VideoPair) = default;
};

struct VideoSystem {
  VideoPair primary;
  VideoPair secondary;
};

// Identifies up to two adapters, primary first; mode is the current video
// mode, which decides the primary one when two older adapters are present.
VideoSystem IdentifyVideoSystem(platform::VideoBios& video, uint8_t mode);

bool IsHercules(uint8_t adapter);

}  // namespace ravex::ui
