// CureTable throughput: 100,000 records written and read back through a
// TableContext, each against copying the same number of bytes through the
// same DOS interface in plain 4096-byte pieces, measured in the same run.
// "vs_plain" is the table's throughput divided by the plain copy's.  The
// *_MBps figures are by wall-clock time; the *_cpu_MBps figures by the
// thread's CPU time, which a machine busy with other work disturbs less.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "tables/table_context.h"

namespace {

using namespace ravex;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 100000;
constexpr uint32_t kChunk = tables::kTableBufferSize;
constexpr const char* kTable = "C:\\BENCH.TBL";
constexpr const char* kPlain = "C:\\BENCH.BIN";

struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s);
  }
};

void FillCode(uint8_t* p, int32_t n, Rng& rng) {
  for (int32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng.Next());
}

// Records shaped like captured executables: a 32-byte head, 20 bytes at the
// entry point, often the rest of an EXE header (mostly zeros with a
// relocation table), and a few 10-byte anchors.
struct Corpus {
  explicit Corpus(support::Runtime& runtime) : rt(runtime) {
    Rng rng;
    for (int i = 0; i < kRecords; ++i) records.push_back(Make(i, rng));
  }
  tables::RestoreInfoPtr Make(int i, Rng& rng) {
    tables::RestoreInfoPtr r = tables::AllocateRestoreInfo(rt);
    if (!r) std::abort();
    const std::string name = "C:\\PROGRAMS\\TOOLS" + std::to_string(i % 97) + "\\FILE" +
                             std::to_string(i) + (i % 3 ? ".EXE" : ".COM");
    tables::SetRestoreInfoName(rt, *r, name);
    r->fileLength = static_cast<int32_t>(2000 + rng.Next() % 200000);
    r->stamp = {static_cast<uint16_t>(rng.Next()), static_cast<uint16_t>(rng.Next())};
    r->wholeSum = rng.Next();
    r->wordSum = static_cast<uint16_t>(rng.Next());
    r->indexedSum = static_cast<uint16_t>(rng.Next());
    AddBlock(*r, 32, 0, 0, 32, rng, false);
    AddBlock(*r, 20, 0x200 + static_cast<int32_t>(rng.Next() % 4000), 0, 20, rng, false);
    if (i % 3) AddBlock(*r, 32 + static_cast<int32_t>(rng.Next() % 480), 32, 0, 0, rng, true);
    const int anchors = static_cast<int>(rng.Next() % 5);
    for (int a = 0; a < anchors; ++a) AddBlock(*r, 10, 5000 * (a + 1), 40, 4000, rng, false);
    return r;
  }

  void AddBlock(tables::RestoreInfo& r, int32_t n, int32_t offset, int32_t lead, int32_t span,
                Rng& rng, bool mostlyZero) {
    tables::RestoreBlock& b = r.blocks[static_cast<std::size_t>(r.blockCount++)];
    if (!tables::AllocateBlockData(rt, b, n)) std::abort();
    if (mostlyZero) {
      std::memset(b.data, 0, static_cast<std::size_t>(n));
      for (int32_t k = 0; k + 4 <= n; k += 16) FillCode(b.data + k, 4, rng);
    } else {
      FillCode(b.data, n, rng);
    }
    b.fileOffset = offset;
    b.lead = lead;
    b.span = span ? span : n;
  }

  support::Runtime& rt;
  std::vector<tables::RestoreInfoPtr> records;
};

struct World {
  platform::testing::TestMachine tm;
  support::Runtime rt{tm.machine()};
  Corpus corpus{rt};
};

World& TheWorld() {
  static World* w = new World();
  return *w;
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds spent on the table and on the plain copy, over all iterations.
struct Timing {
  double table = 0, plain = 0, tableCpu = 0, plainCpu = 0;
};

// Writes the table; gives the logical bytes of the record stream.
int64_t WriteTable(World& w) {
  tables::TableContext ctx;
  if (tables::CreateTable(w.rt, kTable, ctx) != 0) std::abort();
  const int32_t header = tables::TableBytesLeft(ctx);
  for (const auto& r : w.corpus.records) {
    if (tables::WriteTableRecord(w.rt, ctx, *r) != 0) std::abort();
  }
  const int64_t bytes = tables::TableBytesLeft(ctx) - header;
  if (tables::FinishTable(w.rt, ctx) != 0) std::abort();
  return bytes;
}

int ReadTable(World& w) {
  tables::TableContext ctx;
  if (tables::OpenTable(w.rt, kTable, ctx) != 0) std::abort();
  int n = 0;
  tables::RestoreInfoPtr r;
  while (tables::ReadTableRecord(w.rt, ctx, r) == 0) {
    benchmark::DoNotOptimize(r->blocks[0].data[0]);
    ++n;
  }
  tables::CloseTable(w.rt, ctx);
  if (n != kRecords) std::abort();
  return n;
}

void WritePlain(World& w, int64_t bytes) {
  std::vector<uint8_t> chunk(kChunk, 0x5A);
  int16_t h = -1;
  if (support::CreateForWrite(w.rt, kPlain, h) != 0) std::abort();
  for (int64_t left = bytes; left > 0; left -= kChunk) {
    const auto n = static_cast<uint32_t>(std::min<int64_t>(left, kChunk));
    if (support::WriteExact(w.rt, h, chunk.data(), n) != 0) std::abort();
  }
  support::CloseFile(w.rt, h);
}

void ReadPlain(World& w, int64_t bytes) {
  std::vector<uint8_t> chunk(kChunk);
  int16_t h = -1;
  if (support::OpenForRead(w.rt, kPlain, h) != 0) std::abort();
  for (int64_t left = bytes; left > 0; left -= kChunk) {
    const auto n = static_cast<uint32_t>(std::min<int64_t>(left, kChunk));
    if (support::ReadExact(w.rt, h, chunk.data(), n) != 0) std::abort();
    benchmark::DoNotOptimize(chunk[0]);
  }
  support::CloseFile(w.rt, h);
}

void Report(benchmark::State& state, int64_t bytes, const Timing& t) {
  const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(bytes * static_cast<int64_t>(state.iterations()));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["table_MBps"] = total / t.table / 1e6;
  state.counters["plain_MBps"] = total / t.plain / 1e6;
  state.counters["vs_plain"] = t.plain / t.table;
  state.counters["table_cpu_MBps"] = total / t.tableCpu / 1e6;
  state.counters["plain_cpu_MBps"] = total / t.plainCpu / 1e6;
}

// Runs the table phase and then the plain phase once, timing both.
template <typename TableFn, typename PlainFn>
void Measure(benchmark::State& state, Timing& t, TableFn table, PlainFn plain) {
  const auto w0 = Clock::now();
  const double c0 = CpuNow();
  table();
  const auto w1 = Clock::now();
  const double c1 = CpuNow();
  plain();
  const auto w2 = Clock::now();
  const double c2 = CpuNow();
  state.SetIterationTime(Seconds(w0, w1));
  t.table += Seconds(w0, w1);
  t.plain += Seconds(w1, w2);
  t.tableCpu += c1 - c0;
  t.plainCpu += c2 - c1;
}

void BM_TableWrite(benchmark::State& state) {
  World& w = TheWorld();
  int64_t bytes = 0;
  Timing t;
  for (auto _ : state) {
    Measure(
        state, t, [&] { bytes = WriteTable(w); }, [&] { WritePlain(w, bytes); });
  }
  Report(state, bytes, t);
}

void BM_TableRead(benchmark::State& state) {
  World& w = TheWorld();
  const int64_t bytes = WriteTable(w);
  WritePlain(w, bytes);
  Timing t;
  for (auto _ : state) {
    Measure(
        state, t, [&] { ReadTable(w); }, [&] { ReadPlain(w, bytes); });
  }
  Report(state, bytes, t);
}

BENCHMARK(BM_TableWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
