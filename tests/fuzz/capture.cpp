// Captures fuzzed file contents and holds each record against the plain
// capture of the same bytes: no crash, no over-read, and the same record (or
// the same refusal and message).  The first input byte picks the file's
// extension and the KeepExeHeader setting; the rest is the file.
#include "analysis/capture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/capture_reference.h"
#include "platform/testing/test_machine.h"
#include "support/runtime.h"
#include "tables/restore_info.h"

namespace {

using ravex::platform::testing::TestMachine;

// One harness, built once and kept across inputs, holds a test machine, a runtime over it and the
// ids of every message the runtime shows, each answered with 1. Each input is written as a file on
// drive C, captured through the runtime, and then compared with the plain capture of the same
// bytes. The comparison checks, in order, whether there is a record at all, the messages, the
// length and sums, and then each block. The record is released before the heap is checked, so one
// that is still held fails as a leak.
struct Harness {
  TestMachine tm;
  ravex::support::Runtime rt{tm.machine()};
  std::vector<int16_t> shown;
  Harness() {
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
  }
};

// Allocated on first use and never deleted, so the machine and its drive directory persist between
// inputs.
Harness& TheHarness() {
  static Harness* h = new Harness();
  return *h;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "capture differs from the plain capture: %s\n", what);
  std::abort();
}

void Compare(const ravex::reference::Capture& want, const ravex::tables::RestoreInfo* got,
             const std::vector<int16_t>& shown) {
  // A record must exist exactly when the plain capture made one.
  Check(want.record == (got != nullptr), "record or none");
  // A message id of 0 in the plain capture means none was expected; otherwise exactly that one id.
  Check(shown == (want.message ? std::vector<int16_t>{static_cast<int16_t>(want.message)}
                               : std::vector<int16_t>{}),
        "messages");
  if (!got) return;
  Check(got->fileLength == want.length && got->wholeSum == want.whole &&
            got->wordSum == want.word && got->indexedSum == want.indexed,
        "length or sums");
  Check(got->blockCount == static_cast<int16_t>(want.blocks.size()), "block count");
  for (std::size_t i = 0; i < want.blocks.size(); ++i) {
    const auto& w = want.blocks[i];
    const auto& g = got->blocks[i];
    Check(g.dataLength == w.dataLength && g.fileOffset == w.fileOffset && g.lead == w.lead &&
              g.span == w.span,
          "block numbers");
    // Block data must be present and hold exactly dataLength bytes equal to the plain capture's.
    Check(g.data && std::vector<uint8_t>(g.data, g.data + g.dataLength) == w.data, "block data");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Harness& h = TheHarness();
  static const char* const kNames[] = {"F.COM", "F.EXE", "F.BAT", "F.SYS"};
  // The low two bits pick the name; the value 2 (F.BAT) is also passed to the plain capture as a
  // separate flag.
  const char* name = kNames[data[0] & 3];
  // Bit 2 clear keeps the header: a first byte of 5 gives F.EXE with keepExeHeader off.
  const bool keepExeHeader = (data[0] & 4) == 0;
  const std::vector<uint8_t> file(data + 1, data + size);
  std::ofstream(h.tm.HostDir('C') / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  h.rt.settings.keepExeHeader = keepExeHeader ? 1 : 0;
  // Cleared each input so only this capture's messages are compared.
  h.shown.clear();
  ravex::tables::RestoreInfoPtr info =
      ravex::analysis::CaptureRestoreInfo(h.rt, std::string("C:\\") + name);
  Compare(ravex::reference::CaptureOf(file, (data[0] & 3) == 2, keepExeHeader), info.Get(),
          h.shown);
  // Released first, or the record's own memory would count as heap left in use.
  info.Reset();
  Check(h.tm.machine().heap().InUse() == 0, "heap left in use");
  return 0;
}
