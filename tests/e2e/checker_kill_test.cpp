// The real checker binary killed with SIGKILL at moments spread over a run,
// then simply run again: the disk ends as after an uninterrupted run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace ravex::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The checker's files as they matter: the TransferFile without the time of
// writing it carries in its stamps, the side file, the snapshot's header and
// size (its entries hold inodes that differ with every copy), and every
// other file byte for byte.
std::map<std::string, std::string> DiskState(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string name = fs::relative(e.path(), dir).string();
    std::string bytes = ReadFile(e.path());
    if (name.starts_with("RAVEXT-") && bytes.size() >= 12) {
      for (int i : {2, 3, 4, 5, 8, 9, 10, 11}) bytes[i] = 0;
    } else if (name.starts_with("RAVEXS-")) {
      bytes = bytes.substr(0, 16) + " " + std::to_string(bytes.size());
    }
    out[name] = bytes;
  }
  return out;
}

void CopyDisk(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  ASSERT_EQ(0, std::system(("cp -a '" + from.string() + "/.' '" + to.string() + "'").c_str()));
}

// Starts the checker on C: = dir; the caller waits for it.
pid_t StartChecker(const fs::path& dir, const fs::path& log) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("RAVEX_DRIVES", ("C=" + dir.string()).c_str(), 1);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl(RAVEXCHK_PATH, RAVEXCHK_PATH, "C:", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

int RunChecker(const fs::path& dir, const fs::path& log) {
  int status = 0;
  ::waitpid(StartChecker(dir, log), &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CheckerKill, SigkillAtAnyMomentIsPutRightByTheNextRun) {
  const fs::path root = fs::temp_directory_path() / ("ravex-kill-" + std::to_string(::getpid()));
  const fs::path before = root / "before", disk = root / "c", log = root / "log";
  // Enough files that the snapshot and the TransferFile take a while to
  // write, so some kills land among the writes.
  for (int d = 0; d < 20; ++d) {
    fs::create_directories(before / ("D" + std::to_string(d)));
    for (int f = 0; f < 300; ++f)
      std::ofstream(before / ("D" + std::to_string(d)) / ("FILE" + std::to_string(f) + ".COM"))
          << "content " << d << " " << f << std::string(f * 7, 'x');
  }
  ASSERT_EQ(0, RunChecker(before, log)) << ReadFile(log);
  for (int f = 0; f < 300; f += 3)
    std::ofstream(before / "D7" / ("FILE" + std::to_string(f) + ".COM")) << "changed";
  for (int f = 0; f < 50; ++f) std::ofstream(before / ("NEW" + std::to_string(f) + ".EXE")) << "MZ";

  CopyDisk(before, disk);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(0, RunChecker(disk, log)) << ReadFile(log);
  const auto took = std::chrono::steady_clock::now() - start;
  const auto expected = DiskState(disk);

  constexpr int kKills = 16;
  int killed = 0;
  for (int k = 0; k < kKills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    CopyDisk(before, disk);
    const pid_t pid = StartChecker(disk, log);
    std::this_thread::sleep_for(took * k / kKills);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    killed += WIFSIGNALED(status);
    ASSERT_EQ(0, RunChecker(disk, log)) << ReadFile(log);
    EXPECT_EQ(std::string::npos, ReadFile(log).find("listed afresh")) << ReadFile(log);
    EXPECT_TRUE(expected == DiskState(disk));
  }
  std::printf("%d of %d runs were killed before their end; every one was put right\n", killed,
              kKills);
  EXPECT_GT(killed, 0);
  fs::remove_all(root);
}

}  // namespace
}  // namespace ravex::testing
