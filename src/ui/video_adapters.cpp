#include "ui/video_adapters.h"

#include <utility>

namespace ravex::ui {

namespace {

using platform::Regs;
using platform::VideoBios;

constexpr uint16_t kColourCrtc = 0x3D4;
constexpr uint16_t kMonoCrtc = 0x3B4;
constexpr uint16_t kMonoStatus = 0x3BA;
constexpr uint8_t kCursorLowRegister = 0x0F;
constexpr uint8_t kProbeValue = 0x66;
constexpr int kRetraceBitPolls = 0x8000;

// What the display combination codes 0-12 of function 1Ah stand for.
constexpr VideoPair kCombination[13] = {
    {kAdapterNone, kDisplayNone},      {kAdapterMda, kDisplayMdaMono},
    {kAdapterCga, kDisplayCgaColour},  {kAdapterNone, kDisplayNone},
    {kAdapterEga, kDisplayEgaColour},  {kAdapterEga, kDisplayMdaMono},
    {kAdapterNone, kDisplayNone},      {kAdapterVga, kDisplayPs2Mono},
    {kAdapterVga, kDisplayPs2Colour},  {kAdapterNone, kDisplayNone},
    {kAdapterMcga, kDisplayEgaColour}, {kAdapterMcga, kDisplayPs2Mono},
    {kAdapterMcga, kDisplayPs2Colour},
};

// The EGA's switch setting (CL shifted right by one) names its display.
constexpr uint8_t kEgaSwitchDisplay[6] = {kDisplayCgaColour, kDisplayEgaColour, kDisplayMdaMono,
                                          kDisplayCgaColour, kDisplayEgaColour, kDisplayMdaMono};

struct Search {
  VideoSystem found;
  bool testEga = true;
  bool testCga = true;
  bool testMono = true;

  void Add(VideoPair pair) {
    if (found.primary.adapter == kAdapterNone)
      found.primary = pair;
    else
      found.secondary = pair;
  }
};

VideoPair CombinationPair(uint8_t code) {
  return code < std::size(kCombination) ? kCombination[code] : VideoPair{};
}

void TestDisplayCombination(VideoBios& video, Search& s) {
  Regs r;
  r.ax = 0x1A00;
  video.Int10(r);
  if (r.al() != 0x1A) return;
  s.found.primary = CombinationPair(r.bl());
  s.found.secondary = CombinationPair(r.bh());
  s.testEga = s.testCga = s.testMono = false;
  // The combination cannot tell an MDA from a Hercules card; the monochrome
  // test decides and puts the adapter back.
  for (VideoPair* p : {&s.found.primary, &s.found.secondary}) {
    if (p->adapter == kAdapterMda) {
      *p = {};
      s.testMono = true;
    }
  }
}

void TestEga(VideoBios& video, Search& s) {
  Regs r;
  r.ax = 0x1200;
  r.bx = 0x0010;
  video.Int10(r);
  if (r.bl() == 0x10) return;
  const uint8_t setting = static_cast<uint8_t>(r.cl() >> 1);
  const uint8_t display =
      setting < std::size(kEgaSwitchDisplay) ? kEgaSwitchDisplay[setting] : kDisplayNone;
  s.Add({kAdapterEga, display});
  if (display == kDisplayMdaMono)
    s.testMono = false;
  else
    s.testCga = false;
}

// A 6845 answers when the cursor-low register keeps what was written to it.
bool CrtcAnswers(VideoBios& video, uint16_t port) {
  video.Out(port, kCursorLowRegister);
  const uint8_t old = video.In(static_cast<uint16_t>(port + 1));
  video.Out(static_cast<uint16_t>(port + 1), kProbeValue);
  // The real controller needs a moment before the register reads back; the
  // emulated one answers at once.
  const uint8_t now = video.In(static_cast<uint16_t>(port + 1));
  video.Out(static_cast<uint16_t>(port + 1), old);
  return now == kProbeValue;
}

void TestCga(VideoBios& video, Search& s) {
  if (CrtcAnswers(video, kColourCrtc)) s.Add({kAdapterCga, kDisplayCgaColour});
}

void TestMono(VideoBios& video, Search& s) {
  if (!CrtcAnswers(video, kMonoCrtc)) return;
  // Only a Hercules card drives the vertical-retrace bit 7 of its status port.
  const uint8_t first = video.In(kMonoStatus) & 0x80;
  bool changes = false;
  for (int i = 0; i < kRetraceBitPolls && !changes; ++i)
    changes = (video.In(kMonoStatus) & 0x80) != first;
  if (!changes) {
    s.Add({kAdapterMda, kDisplayMdaMono});
    return;
  }
  const uint8_t id = video.In(kMonoStatus) & 0x70;
  if (id == 0x10)
    s.Add({kAdapterHerculesPlus, kDisplayMdaMono});
  else if (id == 0x50)
    s.Add({kAdapterHerculesInColor, kDisplayEgaColour});
  else
    s.Add({kAdapterHercules, kDisplayMdaMono});
}

// Two older adapters: the one the current mode runs on is the primary.
void OrderByMode(VideoSystem& v, uint8_t mode) {
  if (v.secondary.adapter == kAdapterNone) return;
  for (uint8_t a : {v.primary.adapter, v.secondary.adapter})
    if (a == kAdapterMcga || a == kAdapterVga) return;
  const bool primaryMono = v.primary.display == kDisplayMdaMono;
  if ((mode == 7) != primaryMono) std::swap(v.primary, v.secondary);
}

}  // namespace

bool IsHercules(uint8_t adapter) {
  return adapter == kAdapterHercules || adapter == kAdapterHerculesPlus ||
         adapter == kAdapterHerculesInColor;
}

VideoSystem IdentifyVideoSystem(VideoBios& video, uint8_t mode) {
  Search s;
  TestDisplayCombination(video, s);
  if (s.testEga) TestEga(video, s);
  if (s.testCga) TestCga(video, s);
  if (s.testMono) TestMono(video, s);
  OrderByMode(s.found, mode);
  return s.found;
}

}  // namespace ravex::ui
