// The table work at scale, each figure against a reference measured in the
// same run:
//
//  1. creation over 20,000 and over 200,000 listed files (small generated
//     programs in directories of 1,000, listed in scrambled order): the
//     larger may take at most 12 times as long as the smaller;
//  2. an update that changes 1% of a 100,000-record table, against copying
//     the table file and capturing the changed files on their own.
//
//   bench_table_work [SMALL [LARGE [UPDATE_RECORDS [ROUNDS]]]]
//
// A zero SMALL or LARGE skips the creation figure.  The disks are made in the
// temporary directory ($TMPDIR, else /tmp); a disk and a memory file system
// give different figures, both references being measured on the same one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/capture.h"
#include "driver/process_drive.h"
#include "helpers/transfer_writer.h"
#include "maintenance/workspace.h"
#include "platform/testing/test_machine.h"
#include "support/file_ops.h"
#include "ui/ui.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ravex::testing::TransferWriter;

namespace {

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string Digits(std::size_t v, std::size_t width) {
  std::string s = std::to_string(v);
  return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

std::string HostName(std::size_t i) {
  return "D" + Digits(i / 1000, 3) + "/P" + Digits(i, 5) + ".COM";
}

std::string DosName(std::size_t i) {
  return "C:\\D" + Digits(i / 1000, 3) + "\\P" + Digits(i, 5) + ".COM";
}

void WriteProgram(const fs::path& path, std::size_t seed, std::size_t length) {
  std::string b(length, '\0');
  b[0] = static_cast<char>(0xE9);
  b[1] = 0x40;
  for (std::size_t i = 3; i < length; ++i) b[i] = static_cast<char>(i * 7 + seed * 13);
  std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
}

struct Disk {
  fs::path dir;
  explicit Disk(const std::string& tag) {
    dir = fs::temp_directory_path() / ("ravex-bench-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Disk() { fs::remove_all(dir); }
};

void WriteFiles(const Disk& disk, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 1000)
    fs::create_directories(disk.dir / HostName(i).substr(0, 4));
  for (std::size_t i = 0; i < n; ++i) WriteProgram(disk.dir / HostName(i), i, 200 + i % 300);
}

// The table file copied the way the program moves bytes: 4096 at a time
// through DOS, and put on the disk at the end as a new table is.
void DosCopy(ravex::support::Runtime& rt, const std::string& from, const std::string& to) {
  int16_t in = -1, out = -1;
  if (ravex::support::OpenForRead(rt, from, in) != 0) return;
  ravex::support::CreateForWrite(rt, to, out);
  int32_t left = 0;
  ravex::support::GetFileLength(rt, in, left);
  std::vector<uint8_t> buffer(4096);
  while (left > 0) {
    const uint32_t n = static_cast<uint32_t>(std::min<int32_t>(left, 4096));
    ravex::support::ReadExact(rt, in, buffer.data(), n);
    ravex::support::WriteExact(rt, out, buffer.data(), n);
    left -= static_cast<int32_t>(n);
  }
  ravex::support::CommitFile(rt, out);
  ravex::support::CloseFile(rt, in);
  ravex::support::CloseFile(rt, out);
}

// Runs the drive processing of C: once and gives its time in seconds.
double ProcessOnce(const Disk& disk) {
  ravex::platform::testing::TestMachineOptions options;
  options.drives = {{'C', disk.dir.string(), false}};
  ravex::platform::testing::TestMachine tm(options);
  ravex::support::Runtime rt(tm.machine());
  ravex::ui::Ui ui(rt);
  rt.showMessage = [](int16_t id) {
    std::fprintf(stderr, "message %d\n", id);
    return int16_t{1};
  };
  ravex::maintenance::Workspace w(ui);
  const auto start = Clock::now();
  ravex::driver::ProcessDrive(w, 'C', "", 0, false, false);
  return Seconds(start);
}

std::vector<std::size_t> Scrambled(std::size_t n) {
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  uint64_t s = 88172645463325252ull;
  for (std::size_t i = n; i > 1; --i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    std::swap(order[i - 1], order[s % i]);
  }
  return order;
}

double Creation(std::size_t n) {
  Disk disk("create" + std::to_string(n));
  WriteFiles(disk, n);
  TransferWriter tw(0, 1);
  tw.Zero().Batch();
  for (std::size_t i : Scrambled(n)) tw.Item('A', DosName(i), static_cast<uint32_t>(200 + i % 300));
  ravex::testing::WriteHostFile(disk.dir / ravex::testing::TransferHostName('C'), tw.End().Bytes());
  return ProcessOnce(disk);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Several rounds, each with its own TransferFile changing the same 1% of the
// files again; the medians keep one slow round from deciding the figure.
void UpdateCost(std::size_t n, int rounds) {
  Disk disk("update");
  WriteFiles(disk, n);
  TransferWriter full(0, 1);
  full.Zero().Batch();
  for (std::size_t i = 0; i < n; ++i)
    full.Item('A', DosName(i), static_cast<uint32_t>(200 + i % 300));
  ravex::testing::WriteHostFile(disk.dir / ravex::testing::TransferHostName('C'),
                                full.End().Bytes());
  ProcessOnce(disk);

  const std::size_t changed = n / 100;
  std::vector<std::size_t> which;
  for (std::size_t k = 0; k < changed; ++k) which.push_back(k * 100 + 37);
  const fs::path table = disk.dir / ravex::testing::TableHostName('C');
  std::vector<double> updates, copies, dosCopies, captures;
  for (int round = 0; round < rounds; ++round) {
    const auto state = static_cast<uint16_t>(round + 1);
    TransferWriter tw(state, static_cast<uint16_t>(state + 1));
    tw.Batch();
    for (std::size_t i : which) {
      const auto length = static_cast<uint32_t>(260 + i % 300 + round);
      WriteProgram(disk.dir / HostName(i), i + 1 + static_cast<std::size_t>(round), length);
      tw.Item('U', DosName(i), length);
    }
    ravex::testing::WriteHostFile(disk.dir / ravex::testing::TransferHostName('C'),
                                  tw.End().Bytes());

    // References: copying the table file, and capturing the changed files alone.
    auto start = Clock::now();
    fs::copy_file(table, disk.dir / "COPY.TBL", fs::copy_options::overwrite_existing);
    copies.push_back(Seconds(start));
    {
      ravex::platform::testing::TestMachineOptions options;
      options.drives = {{'C', disk.dir.string(), false}};
      ravex::platform::testing::TestMachine tm(options);
      ravex::support::Runtime rt(tm.machine());
      start = Clock::now();
      DosCopy(rt, "C:\\RAVEXE-C.\xB0\xB0\xB0", "C:\\COPY2.TBL");
      dosCopies.push_back(Seconds(start));
      start = Clock::now();
      for (std::size_t i : which)
        ravex::analysis::CaptureRestoreInfo(rt, DosName(i));  // captured, then given back
      captures.push_back(Seconds(start));
    }
    updates.push_back(ProcessOnce(disk));
  }
  const double update = Median(updates);
  const double copy = Median(copies);
  const double dosCopy = Median(dosCopies);
  const double capture = Median(captures);
  std::printf("update of %zu of %zu records (table %llu bytes), median of %d: %.3f s\n", changed, n,
              static_cast<unsigned long long>(fs::file_size(table)), rounds, update);
  std::printf(
      "  copying the table file: %.3f s (host copy), %.3f s (4096-byte DOS reads and "
      "writes)\n",
      copy, dosCopy);
  std::printf("  capturing the changed files alone: %.3f s\n", capture);
  std::printf("  update / (2 x (DOS copy + capture)) = %.2f (at most 1)\n",
              update / (2 * (dosCopy + capture)));
  std::printf("  update / (2 x DOS copy + capture) = %.2f\n", update / (2 * dosCopy + capture));
  std::printf("  update / (2 x (host copy + capture)) = %.2f\n", update / (2 * (copy + capture)));
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t small = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  const std::size_t large = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200000;
  const std::size_t records = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 100000;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  if (small > 0 && large > 0) {
    const double a = Creation(small);
    const double b = Creation(large);
    std::printf("creation over %zu files: %.3f s\n", small, a);
    std::printf("creation over %zu files: %.3f s\n", large, b);
    std::printf("  ratio %.2f for %.0f times the files (at most 12)\n", b / a,
                static_cast<double>(large) / static_cast<double>(small));
  }
  if (records > 0 && rounds > 0) UpdateCost(records, rounds);
  return 0;
}
