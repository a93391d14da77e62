// Feeds arbitrary bytes to the CureTable reader.  The first byte chooses how
// the rest becomes a file: as it is, or with the header checksums made right
// and the record stream keyed, so that the fuzzer reaches the record parser
// and the unpacking coder instead of stopping at the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "tables/table_context.h"

namespace {

using namespace ravex;

constexpr const char* kPath = "C:\\FUZZ.TBL";

struct World {
  platform::testing::TestMachine tm;
  support::Runtime rt{tm.machine()};
};

World& TheWorld() {
  static World* world = new World();
  return *world;
}

uint16_t Sum(const uint8_t* p, std::size_t n) {
  uint16_t s = 0;
  for (std::size_t i = 0; i < n; ++i) s = static_cast<uint16_t>(s + (p[i] ^ i));
  return s;
}

void Put16(std::vector<uint8_t>& f, std::size_t at, uint16_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Makes the header and coding checksums right and applies the rolling key
// from offset 48 on.
void Prepare(std::vector<uint8_t>& f) {
  if (f.size() >= 44) Put16(f, 42, Sum(f.data(), 42));
  if (f.size() >= 48) Put16(f, 46, Sum(f.data() + 44, 2));
  uint8_t key = tables::kKeyStart;
  for (std::size_t i = 48; i < f.size(); ++i) {
    f[i] ^= key;
    key = static_cast<uint8_t>(key + tables::kKeyStep);
  }
}

void WriteFile(support::Runtime& rt, const std::vector<uint8_t>& f) {
  int16_t h = -1;
  if (support::CreateForWrite(rt, kPath, h) != 0) std::abort();
  if (support::WriteExact(rt, h, f.data(), static_cast<uint32_t>(f.size())) != 0) std::abort();
  support::CloseFile(rt, h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  World& w = TheWorld();
  std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] & 1) Prepare(file);
  WriteFile(w.rt, file);

  const uint64_t heapBefore = w.rt.heap().InUse();
  tables::TableContext ctx;
  if (tables::OpenTable(w.rt, kPath, ctx) == 0) {
    for (;;) {
      tables::RestoreInfoPtr info;
      const int16_t r = tables::ReadTableRecord(w.rt, ctx, info);
      if (r != 0) {
        if (info) std::abort();
        break;
      }
      if (!info || info->blockCount < 0 || info->blockCount > tables::kMaxRestoreBlocks)
        std::abort();
    }
    tables::CloseTable(w.rt, ctx);
  }
  if (ctx.IsOpen() || w.rt.heap().InUse() != heapBefore) std::abort();
  return 0;
}
