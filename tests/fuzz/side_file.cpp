// Feeds arbitrary bytes to the side-file reader as the side file of a
// restoration request: the lookups of the request's names in order, the
// candidates built from them with their display names read back, and a
// value read at an offset taken from the input.
#include "transfer/side_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "transfer/restore_request.h"
#include "ui/restore_candidate.h"

namespace {

using namespace ravex;

// WriteSide recreates this file for every input, so each run sees only the bytes of the current
// input.
constexpr const char* kSide = "C:\\~RV2CURC.\xB0\xB0\xB0";
constexpr const char* kNames[] = {"C:\\A.COM", "C:\\B.EXE", "C:\\DOS\\EDIT.COM", "C:\\Z.SYS"};
constexpr int kNameCount = 4;

struct World {
  // Any message the reader raises is answered with 1 at once, so no run waits on the keyboard.
  World() : rt(tm.machine()) {
    rt.showMessage = [](int16_t) { return int16_t{1}; };
  }
  platform::testing::TestMachine tm;
  support::Runtime rt;
};

World& TheWorld() {
  // Made once per fuzzing process and never freed, so the machine and its drive persist across
  // inputs.
  static World* world = new World();
  return *world;
}

void WriteSide(support::Runtime& rt, const uint8_t* data, std::size_t size) {
  int16_t h = -1;
  if (support::CreateForWrite(rt, kSide, h) != 0) std::abort();
  // An empty input still yields an existing, empty side file; only the write is skipped.
  if (size != 0 && support::WriteExact(rt, h, data, static_cast<uint32_t>(size)) != 0) std::abort();
  support::CloseFile(rt, h);
}

uint32_t OffsetFrom(const uint8_t* data, std::size_t size) {
  // The last four input bytes give the offset, little-endian: an input ending 10 00 00 00 reads at
  // 16, and inputs under four bytes read at 0.
  if (size < 4) return 0;
  const uint8_t* p = data + size - 4;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  World& wd = TheWorld();
  support::Runtime& rt = wd.rt;
  // Taken before anything is opened; after all candidates, the value and the side file are
  // released, heap use must be back to this, or the run aborts.
  const uint64_t inUse = rt.heap().InUse();
  WriteSide(rt, data, size);
  transfer::SideFile side;
  transfer::SetSideFilePath(rt, side, kSide);
  transfer::OpenSideFile(rt, side);
  ui::RestoreCandidate* candidates[kNameCount] = {};
  for (int i = 0; i < kNameCount; ++i) {
    const transfer::TransferItemPtr item = transfer::AllocateTransferItem(rt, kNames[i]);
    if (!item) std::abort();
    item->kind = 'S';
    // Zero means the name was not found; any other result must lie at or past the first line.
    item->sideOffset = transfer::LookUpSideFile(rt, side, kNames[i]);
    if (item->sideOffset != 0 && item->sideOffset < transfer::kSideFileFirstLine) std::abort();
    if (transfer::MakeRestoreCandidate(rt, side, *item, candidates[i]) != 0) std::abort();
    const char* shown = candidates[i]->displayName;
    // A display name is null or no longer than one value line.
    if (shown && std::char_traits<char>::length(shown) > transfer::kMaxValueLine) std::abort();
  }
  // The offset is arbitrary, so this reads at positions the lookups would never give; a null
  // result is released like any other.
  char* value = transfer::ReadSideFileValue(rt, side, OffsetFrom(data, size));
  rt.heap().Release(value);
  for (ui::RestoreCandidate* c : candidates) ui::ReleaseRestoreCandidate(rt, c);
  transfer::CloseSideFile(rt, side, true);
  if (rt.heap().InUse() != inUse) std::abort();
  return 0;
}
