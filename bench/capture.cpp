// Capture throughput against `cat` reading the same files to /dev/null, both
// measured in this run on the same corpus (warm page cache, best of several
// rounds), and the capture of one file with a 50 MB run of one byte value
// against reading that file.
//
//   bench_capture [CORPUS_DIR]
//
// Without a directory a corpus of about 256 MB of generated executables is
// written to a temporary directory and removed afterwards.
#include "analysis/capture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/file_sums.h"
#include "platform/cp866.h"
#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "support/runtime.h"
#include "tables/restore_info.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 11;

// Temporary directories go away also when the run stops early (std::exit
// runs the destructors of statics).
struct TempDirs {
  std::vector<fs::path> dirs;
  ~TempDirs() {
    for (const auto& d : dirs) {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  }
};
TempDirs tempDirs;

struct Rng {
  uint64_t s;
  uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

void PutWord(std::vector<uint8_t>& f, std::size_t at, uint32_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// An EXE of the given size: a plausible header, code-like bytes, and now
// and then a zero-filled stretch as linkers leave them.
std::vector<uint8_t> MakeExe(std::size_t size, Rng& rng) {
  std::vector<uint8_t> f(size);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const uint64_t v = rng.Next();
    std::copy_n(reinterpret_cast<const uint8_t*>(&v), 8, f.begin() + static_cast<long>(i));
  }
  for (std::size_t i = size & ~std::size_t{7}; i < size; ++i)
    f[i] = static_cast<uint8_t>(rng.Next());
  if (size > 4096) std::fill_n(f.begin() + static_cast<long>(size / 3), size / 16, 0);
  f[0] = 'M';
  f[1] = 'Z';
  PutWord(f, 4, static_cast<uint32_t>(std::min<std::size_t>((size + 511) / 512, 0xFFFF)));
  const uint32_t paragraphs = size > 2048 ? 32 : 2;
  PutWord(f, 8, paragraphs);
  const std::size_t room = std::min<std::size_t>(0x8000, size - paragraphs * 16 - 1);
  PutWord(f, 20, static_cast<uint32_t>(rng.Next() % room));
  PutWord(f, 22, 0);
  return f;
}

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void GenerateCorpus(const fs::path& dir) {
  Rng rng{0x9E3779B97F4A7C15ull};
  std::size_t total = 0;
  for (int i = 0; total < (256u << 20); ++i) {
    // Mostly programs of a few hundred KB, some large, some tiny.
    const std::size_t size = i % 10 == 0   ? (8u << 20) + rng.Next() % (4u << 20)
                             : i % 10 == 1 ? 200 + rng.Next() % 60000
                                           : (64u << 10) + rng.Next() % (1u << 20);
    WriteFile(dir / ("P" + std::to_string(i) + ".EXE"), MakeExe(size, rng));
    total += size;
  }
}

std::vector<fs::path> FilesOf(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double TimeCat(const std::vector<fs::path>& files) {
  std::string cmd = "cat";
  for (const auto& f : files) cmd += " '" + f.string() + "'";
  cmd += " > /dev/null";
  const auto t0 = Clock::now();
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "cat failed\n");
    std::exit(1);
  }
  return Seconds(Clock::now() - t0);
}

double TimeCapture(ravex::support::Runtime& rt, const std::vector<std::string>& names) {
  const auto t0 = Clock::now();
  for (const auto& name : names) {
    const ravex::tables::RestoreInfoPtr info = ravex::analysis::CaptureRestoreInfo(rt, name);
    if (!info) {
      std::fprintf(stderr, "no record for %s\n", name.c_str());
      std::exit(1);
    }
  }
  return Seconds(Clock::now() - t0);
}

// The sums pass alone, read in pieces of the given size.
double TimeSums(ravex::support::Runtime& rt, const std::vector<std::string>& names,
                uint32_t readSize) {
  const auto t0 = Clock::now();
  for (const auto& name : names) {
    int16_t handle = -1;
    int32_t length = 0;
    ravex::analysis::FileSums sums;
    if (ravex::support::OpenForRead(rt, name, handle) != 0 ||
        ravex::support::GetFileLength(rt, handle, length) != 0 ||
        ravex::analysis::ComputeFileSums(rt, handle, length, sums, nullptr, readSize) != 0) {
      std::fprintf(stderr, "cannot sum %s\n", name.c_str());
      std::exit(1);
    }
    ravex::support::CloseFile(rt, handle);
  }
  return Seconds(Clock::now() - t0);
}

struct Figures {
  double cat = 1e9;
  double capture = 1e9;
  double sums8k = 1e9;    // the sums pass alone, 8192-byte reads
  double sumsRead = 1e9;  // the same with the reads capture uses
};

// Best of several rounds, the two taken in turn so that both see the same
// state of the machine.
Figures Measure(ravex::support::Runtime& rt, const fs::path& dir,
                const std::vector<fs::path>& files) {
  std::vector<std::string> names;
  for (const auto& f : files) {
    const auto cp866 = ravex::platform::Utf8ToCp866(fs::relative(f, dir).string());
    names.push_back("C:\\" + cp866.value_or(""));
  }
  TimeCat(files);  // warm the page cache
  Figures best;
  for (int r = 0; r < kRounds; ++r) {
    best.cat = std::min(best.cat, TimeCat(files));
    best.capture = std::min(best.capture, TimeCapture(rt, names));
    best.sums8k = std::min(best.sums8k, TimeSums(rt, names, ravex::analysis::kSumBufferSize));
    best.sumsRead = std::min(best.sumsRead, TimeSums(rt, names, ravex::analysis::kSumReadSize));
  }
  return best;
}

uint64_t Bytes(const std::vector<fs::path>& files) {
  uint64_t n = 0;
  for (const auto& f : files) n += fs::file_size(f);
  return n;
}

void Report(const char* what, uint64_t bytes, const Figures& f) {
  const double mb = static_cast<double>(bytes) / (1 << 20);
  std::printf("%s: %.1f MB\n", what, mb);
  std::printf("  cat      %8.1f MB/s  (%.4f s)\n", mb / f.cat, f.cat);
  std::printf("  capture  %8.1f MB/s  (%.4f s)\n", mb / f.capture, f.capture);
  std::printf("  sums pass alone, %u-byte reads %8.1f MB/s; %u-byte reads %8.1f MB/s\n",
              ravex::analysis::kSumBufferSize, mb / f.sums8k, ravex::analysis::kSumReadSize,
              mb / f.sumsRead);
  std::printf("  capture / cat throughput: %.2f   capture time / cat time: %.2f\n",
              f.cat / f.capture, f.capture / f.cat);
}

// The three sums over one 8192-byte buffer, again and again: what the sums
// cost once the bytes are in the cache, beside the plain word-by-word loop.
void ReportSumKernel() {
  std::vector<uint8_t> buffer(ravex::analysis::kSumBufferSize);
  Rng rng{7};
  for (auto& b : buffer) b = static_cast<uint8_t>(rng.Next());
  constexpr int kPasses = 64 * 1024;  // 512 MB
  uint32_t sink = 0;
  auto t0 = Clock::now();
  ravex::analysis::SumAccumulator acc;
  for (int i = 0; i < kPasses; ++i) acc.Add(buffer.data(), buffer.size());
  const double vector = Seconds(Clock::now() - t0);
  sink += acc.sums().whole;
  t0 = Clock::now();
  uint32_t whole = 0;
  uint16_t word = 0, indexed = 0, k = 0;
  for (int i = 0; i < kPasses; ++i) {
    for (std::size_t j = 0; j < buffer.size(); j += 2) {
      const uint16_t w = static_cast<uint16_t>(buffer[j] | buffer[j + 1] << 8);
      word = static_cast<uint16_t>(word + w);
      indexed = static_cast<uint16_t>(indexed + (w ^ k++));
    }
    for (std::size_t j = 0; j < buffer.size(); j += 4)
      whole += uint32_t{buffer[j]} | uint32_t{buffer[j + 1]} << 8 | uint32_t{buffer[j + 2]} << 16 |
               uint32_t{buffer[j + 3]} << 24;
  }
  const double plain = Seconds(Clock::now() - t0);
  sink += whole + word + indexed;
  const double mb = static_cast<double>(buffer.size()) * kPasses / (1 << 20);
  std::printf("sums over a cached 8192-byte buffer: %.0f MB/s (plain loop %.0f MB/s)%s\n",
              mb / vector, mb / plain, sink == 1 ? " " : "");
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir;
  if (argc > 1) {
    dir = argv[1];
  } else {
    dir = fs::temp_directory_path() / ("ravex-bench-capture-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    tempDirs.dirs.push_back(dir);
    GenerateCorpus(dir);
  }
  const fs::path runDir =
      fs::temp_directory_path() / ("ravex-bench-run-" + std::to_string(::getpid()));
  fs::create_directories(runDir);
  tempDirs.dirs.push_back(runDir);
  // One file with a 50 MB run of one byte value between a head and a tail.
  {
    Rng rng{42};
    std::vector<uint8_t> f = MakeExe(1 << 20, rng);
    f.insert(f.begin() + (512 << 10), 50u << 20, 0xCC);
    WriteFile(runDir / "RUN.EXE", f);
  }

  ravex::platform::testing::TestMachineOptions options;
  options.drives = {{'C', dir.string(), false}};
  ravex::platform::testing::TestMachine corpusMachine(options);
  ravex::support::Runtime corpusRt(corpusMachine.machine());
  const auto corpus = FilesOf(dir);
  Report("corpus", Bytes(corpus), Measure(corpusRt, dir, corpus));

  options.drives = {{'C', runDir.string(), false}};
  ravex::platform::testing::TestMachine runMachine(options);
  ravex::support::Runtime runRt(runMachine.machine());
  const auto run = FilesOf(runDir);
  Report("50 MB run of one value", Bytes(run), Measure(runRt, runDir, run));

  ReportSumKernel();

  return 0;
}
