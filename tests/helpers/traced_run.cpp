// A real SIGKILL at a chosen file system call of a real binary: the binary
// runs under ptrace, its calls that touch a mounted drive are counted as it
// enters them, and the chosen one never runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "helpers/run_binary.h"

namespace ravex::testing {

namespace fs = std::filesystem;

namespace {

enum class Target { kNone, kFd, kPath, kAtPath, kAtPathOrFd };

// What a call names, by where its file is given.  Reads and seeks change
// nothing and are not counted.
Target TargetOf(uint64_t nr) {
  switch (nr) {
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_ftruncate:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_close:
    case SYS_fchmod:
    case SYS_fsetxattr:
    case SYS_fremovexattr:
      return Target::kFd;
#ifdef SYS_open
    case SYS_open:
    case SYS_creat:
    case SYS_unlink:
    case SYS_rename:
    case SYS_chmod:
    case SYS_utimes:
#endif
    case SYS_truncate:
    case SYS_setxattr:
    case SYS_lsetxattr:
    case SYS_removexattr:
    case SYS_lremovexattr:
      return Target::kPath;
    case SYS_openat:
#ifdef SYS_openat2
    case SYS_openat2:
#endif
    case SYS_unlinkat:
    case SYS_renameat:
#ifdef SYS_renameat2
    case SYS_renameat2:
#endif
    case SYS_fchmodat:
      return Target::kAtPath;
    case SYS_utimensat:
      return Target::kAtPathOrFd;
    default:
      return Target::kNone;
  }
}

std::string Link(pid_t pid, const std::string& what) {
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/" + std::to_string(pid) + "/" + what, ec);
  return ec ? std::string() : p.string();
}

std::string StringAt(pid_t pid, uint64_t address) {
  std::string out;
  std::ifstream mem("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
  mem.seekg(static_cast<std::streamoff>(address));
  char c = 0;
  while (out.size() < 4096 && mem.get(c) && c != '\0') out.push_back(c);
  return out;
}

std::string FdPath(pid_t pid, int64_t fd) {
  if (fd == AT_FDCWD) return Link(pid, "cwd");
  return Link(pid, "fd/" + std::to_string(fd));
}

// The host path the call acts on, as far as it can be told.
std::string PathOf(pid_t pid, const __ptrace_syscall_info& info, Target target) {
  const auto* a = info.entry.args;
  switch (target) {
    case Target::kFd:
      return FdPath(pid, static_cast<int64_t>(a[0]));
    case Target::kPath: {
      const std::string p = StringAt(pid, a[0]);
      return !p.empty() && p[0] == '/' ? p : Link(pid, "cwd") + "/" + p;
    }
    case Target::kAtPathOrFd:
      if (a[1] == 0) return FdPath(pid, static_cast<int32_t>(a[0]));
      [[fallthrough]];
    case Target::kAtPath: {
      const std::string p = StringAt(pid, a[1]);
      if (!p.empty() && p[0] == '/') return p;
      return FdPath(pid, static_cast<int32_t>(a[0])) + "/" + p;
    }
    default:
      return {};
  }
}

uint64_t WordAt(pid_t pid, uint64_t address) {
  uint64_t word = 0;
  std::ifstream mem("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
  mem.seekg(static_cast<std::streamoff>(address));
  mem.read(reinterpret_cast<char*>(&word), sizeof word);
  return word;
}

// Directories are opened and closed to look names up; how often depends on
// the host layer's cache, not on the program, and changes nothing.
bool IsDirectoryWork(pid_t pid, const __ptrace_syscall_info& info, Target target,
                     const std::string& path) {
  const auto* a = info.entry.args;
  if (target == Target::kFd) {
    std::error_code ec;
    return fs::is_directory(path, ec);
  }
  if (info.entry.nr == SYS_openat) return (a[2] & O_DIRECTORY) != 0;
#ifdef SYS_openat2
  if (info.entry.nr == SYS_openat2) return (WordAt(pid, a[2]) & O_DIRECTORY) != 0;
#endif
  return false;
}

bool Beneath(const std::string& path, const std::vector<fs::path>& dirs) {
  for (const fs::path& d : dirs) {
    const std::string s = d.string();
    if (path.compare(0, s.size(), s) == 0 && (path.size() == s.size() || path[s.size()] == '/'))
      return true;
  }
  return false;
}

}  // namespace

RunResult HeadlessRun::RunKilledAt(const std::string& binary, const std::vector<std::string>& args,
                                   int killAt, int& counted) {
  std::vector<fs::path> drives;
  for (const fs::path& d : mounted_) drives.push_back(fs::weakly_canonical(d));
  WriteKeys();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ExecChild(binary, args, true);
  counted = 0;
  int status = 0;
  // The first stop is the one at the exec.
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return Collect(status);
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int pass = 0;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, pass);
    pass = 0;
    if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      if (WSTOPSIG(status) != SIGTRAP) pass = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 ||
        info.op != PTRACE_SYSCALL_INFO_ENTRY)
      continue;
    const Target target = TargetOf(info.entry.nr);
    if (target == Target::kNone) continue;
    const std::string path = PathOf(pid, info, target);
    if (!Beneath(path, drives) || IsDirectoryWork(pid, info, target, path)) continue;
    if (++counted == killAt) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
  }
  return Collect(status);
}

}  // namespace ravex::testing
