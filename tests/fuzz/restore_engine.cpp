// Rebuilds a fixed captured file from fuzzed "infected" copies: whatever the
// copy holds, the engine must end with a result code, never over-read or
// hang, accept an output only when its sums are the record's, leave no
// output behind otherwise, and give the infected file back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "analysis/capture.h"
#include "analysis/file_sums.h"
#include "platform/testing/test_machine.h"
#include "restore/engine.h"
#include "support/file_ops.h"
#include "support/runtime.h"
#include "tables/restore_info.h"
#include "ui/ui.h"

namespace {

using ravex::platform::testing::TestMachine;
using Bytes = std::vector<uint8_t>;

// Keeps the slack method's byte-by-byte loop short.
constexpr std::size_t kLongestInfected = 6000;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "restoration engine: %s\n", what);
  std::abort();
}

void Write(const std::filesystem::path& p, const Bytes& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A COM of 700 bytes entered at 300: head, anchor, entry code, anchor.
Bytes CleanFile() {
  std::mt19937 gen(7);
  Bytes f(700);
  for (auto& b : f) b = static_cast<uint8_t>(gen());
  f[0] = 0xE9;
  f[1] = 0x29;  // 300 - 3
  f[2] = 0x01;
  return f;
}

struct Harness {
  TestMachine tm;
  ravex::support::Runtime rt{tm.machine()};
  ravex::ui::Ui ui{rt};
  Bytes clean = CleanFile();
  ravex::tables::RestoreInfoPtr info;
  uint64_t heapBaseline = 0;

  Harness() {
    rt.showMessage = [](int16_t) { return int16_t{0}; };
    Write(tm.HostDir('C') / "CLEAN.COM", clean);
    info = ravex::analysis::CaptureRestoreInfo(rt, "C:\\CLEAN.COM");
    Check(info != nullptr, "the clean file could not be captured");
    ravex::support::CloseFile(rt, info->handle);
    heapBaseline = tm.machine().heap().InUse();
  }
};

Harness& TheHarness() {
  static Harness* h = new Harness();
  return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLongestInfected) return 0;
  Harness& h = TheHarness();
  const Bytes infected(data, data + size);
  const auto infectedPath = h.tm.HostDir('C') / "INFECTED.COM";
  const auto outputPath = h.tm.HostDir('C') / "INFECTED.CBF";
  Write(infectedPath, infected);

  const int16_t r =
      ravex::restore::RestoreFile(h.ui, "C:\\INFECTED.CBF", "C:\\INFECTED.COM", *h.info);
  Check(r >= 0 && r <= 5, "result out of range");
  Check(Read(infectedPath) == infected, "the infected file changed");
  Check(h.ui.windows.empty(), "a window stayed open");
  Check(h.tm.machine().heap().InUse() == h.heapBaseline, "heap left in use");
  if (r == ravex::restore::kRestored) {
    const Bytes out = Read(outputPath);
    Check(out.size() == h.clean.size(), "restored output of the wrong length");
    const ravex::analysis::FileSums sums = ravex::analysis::SumsOf(out);
    Check(sums.whole == h.info->wholeSum && sums.word == h.info->wordSum &&
              sums.indexed == h.info->indexedSum,
          "restored output whose sums differ");
  } else {
    Check(!std::filesystem::exists(outputPath), "a refused output was left behind");
  }
  std::filesystem::remove(outputPath);
  return 0;
}
