/*
 * Runs a KillPointJob on scratch host directories that serve as DOS drives. One full run counts
 * the DOS calls and records the final disk state; then, for every call number n, the drives are
 * laid out afresh, a forked child runs the program until the fault layer stops it dead at call n,
 * and a second run with the job's recovery keys must end with the same status, or one the job also
 * accepts, and leave the same files. Disk states hold each file's bytes and host attributes, with
 * a table's time and header checksum blanked so runs at different moments compare equal.
 */
#include "helpers/kill_points.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "driver/program.h"

namespace ravex::testing {

namespace fs = std::filesystem;

namespace {

// Exit codes that tell a child stopped dead at its kill point from one that ran past it.
constexpr int kStoppedDead = 77;
constexpr int kRanToEnd = 78;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The attributes as the host keeps them: the owner-write bit and the
// extended attribute that holds hidden, system and archive.
std::string HostAttributes(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return "?";
  std::string out = (st.st_mode & S_IWUSR) ? "rw" : "ro";
  char value[64] = {};
  // One byte is kept back so the value stays terminated; when the attribute is absent only rw or
  // ro is reported.
  const ssize_t n = ::getxattr(p.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  if (n > 0) out += " " + std::string(value, static_cast<std::size_t>(n));
  return out;
}

void MaskTableTime(std::string& bytes) {
  // Bytes 2-5 and 42-43 are zeroed; a file shorter than 44 bytes is left untouched.
  constexpr std::size_t kTimeAt = 2, kTimeSize = 4, kSumAt = 42, kSumSize = 2;
  if (bytes.size() < kSumAt + kSumSize) return;
  bytes.replace(kTimeAt, kTimeSize, kTimeSize, '\0');
  bytes.replace(kSumAt, kSumSize, kSumSize, '\0');
}

void EmptyDirectory(const fs::path& dir) {
  std::error_code ec;
  // Owner permissions are added first so read-only files and directories can be removed; errors
  // are swallowed through ec.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir, ec);
  // Recreated empty so the drive's directory exists for the next layout.
  fs::create_directories(dir);
}

int RunOn(const DriveDirs& dirs, const KillPointJob& job,
          const std::vector<platform::ScriptKey>& keys, int stopAt, int* calls,
          const std::function<void(platform::testing::FaultDos&)>& inject = {},
          std::size_t* keysLeft = nullptr) {
  platform::testing::TestMachineOptions options;
  options.drives.clear();
  for (const auto& [d, dir] : dirs)
    options.drives.push_back({d, dir.string(), job.readOnlyDrives.find(d) != std::string::npos});
  options.keys = keys;
  if (job.configure) job.configure(options);
  platform::testing::TestMachine tm(options);
  // Zero means no kill point: the run goes to its end.
  if (stopAt > 0) tm.faults().StopDeadAt(stopAt, kStoppedDead);
  if (inject) inject(tm.faults());
  int status = 0;
  try {
    status = driver::RunProgram(tm.machine(), job.args);
  } catch (const platform::MachineExit& e) {
    status = e.status;
  }
  if (calls) *calls = tm.faults().TotalCalls();
  if (keysLeft) *keysLeft = tm.keys().Remaining();
  return status;
}

// The run cut short lives in a process of its own, which it ends itself.
int RunStoppedDeadAt(const DriveDirs& dirs, const KillPointJob& job, int n) {
  // Forked so the stopped run cannot touch the parent's state; the child leaves with _exit, which
  // skips atexit handlers and static destructors.
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    RunOn(dirs, job, job.keys, n, nullptr);
    ::_exit(kRanToEnd);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal reports 128 plus the signal number, which never equals kStoppedDead.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

void LayOutDrives(const KillPointJob& job, const DriveDirs& dirs) {
  for (const auto& [d, dir] : dirs) EmptyDirectory(dir);
  if (job.prepare) job.prepare(dirs);
}

DiskState ReadDiskState(const DriveDirs& drives) {
  DiskState state;
  for (const auto& [d, dir] : drives) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      const std::string name = fs::relative(it->path(), dir).string();
      std::string bytes = ReadBytes(it->path());
      if (name.rfind("RAVEXE-", 0) == 0) MaskTableTime(bytes);
      // Keyed like C:/A.COM; the attributes follow the bytes after a newline and @, so a change of
      // attributes alone counts as a difference.
      state[std::string(1, d) + ":/" + name] = bytes + "\n@" + HostAttributes(it->path());
    }
  }
  return state;
}

std::string DescribeDifference(const DiskState& want, const DiskState& got) {
  std::string out;
  for (const auto& [name, bytes] : want) {
    const auto it = got.find(name);
    if (it == got.end()) {
      out += " missing " + name + ";";
    } else if (it->second != bytes) {
      // First differing position: want abc and got abd give byte 2 of 3/3.
      const auto at =
          std::mismatch(bytes.begin(), bytes.end(), it->second.begin(), it->second.end());
      out += " " + name + " differs at byte " + std::to_string(at.first - bytes.begin()) + " of " +
             std::to_string(bytes.size()) + "/" + std::to_string(it->second.size()) + ";";
    }
  }
  for (const auto& [name, bytes] : got)
    if (!want.count(name)) out += " extra " + name + ";";
  return out;
}

int RunProgramOn(const DriveDirs& dirs, const KillPointJob& job,
                 const std::vector<platform::ScriptKey>& keys,
                 const std::function<void(platform::testing::FaultDos&)>& inject,
                 std::size_t* keysLeft, int* calls) {
  return RunOn(dirs, job, keys, 0, calls, inject, keysLeft);
}

ScratchDrives::ScratchDrives(const KillPointJob& job) {
  // The process id keeps parallel test processes apart; the serial keeps jobs within one process
  // apart.
  static std::atomic<int> serial{0};
  root_ = fs::temp_directory_path() /
          ("ravex-kill-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  // Directories are named by lowercase letter: C plus 32 gives c.
  for (char d : job.drives) dirs_[d] = root_ / std::string(1, static_cast<char>(d + 32));
}

ScratchDrives::~ScratchDrives() {
  for (const auto& [d, dir] : dirs_) EmptyDirectory(dir);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

const DriveDirs& ScratchDrives::Prepare(const KillPointJob& job) {
  LayOutDrives(job, dirs_);
  return dirs_;
}

KillPointResult RunAtEveryKillPoint(const KillPointJob& job) {
  KillPointResult result;
  ScratchDrives disks(job);
  const DriveDirs& dirs = disks.Prepare(job);
  // The uncut run gives the end status, the number of kill points and the reference disk.
  const int endStatus = RunOn(dirs, job, job.keys, 0, &result.points);
  const DiskState reference = ReadDiskState(dirs);
  for (int n = 1; n <= result.points; ++n) {
    disks.Prepare(job);
    const int cut = RunStoppedDeadAt(dirs, job, n);
    const int again =
        RunOn(dirs, job, job.keysAgainFor ? job.keysAgainFor(dirs) : job.keysAgain, 0, nullptr);
    std::string why;
    if (cut != kStoppedDead) why += " not cut short (status " + std::to_string(cut) + ");";
    // A status in alsoEndsWith is accepted besides the reference run's end status.
    if (again != endStatus && std::find(job.alsoEndsWith.begin(), job.alsoEndsWith.end(), again) ==
                                  job.alsoEndsWith.end())
      why += " the next run ended with " + std::to_string(again) + ";";
    why += DescribeDifference(reference, ReadDiskState(dirs));
    // A kill point counts as recovered only when every check added nothing.
    if (why.empty()) {
      ++result.recovered;
    } else {
      result.failures.push_back("kill point " + std::to_string(n) + ":" + why);
    }
  }
  return result;
}

}  // namespace ravex::testing
