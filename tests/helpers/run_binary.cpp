/*
 * Runs a built binary headless in a child process and gathers what it leaves behind. The
 * constructor makes a scratch directory of its own, and Mount adds each drive to a mapping string
 * that ExecChild hands to the child as RAVEX_DRIVES. WriteKeys has to run before the fork so that
 * the child finds its key script. Run then forks, execs and waits, and Collect turns the wait
 * status and the three output files of the scratch directory into a RunResult. Screens and Row cut
 * a screen dump into screens and rows.
 */
#include "helpers/run_binary.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ravex::testing {

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

HeadlessRun::HeadlessRun() {
  // The counter keeps two HeadlessRun objects of one process apart: pid 4242 gives
  // ravex-e2e-4242-0, then ravex-e2e-4242-1.
  static std::atomic<int> serial{0};
  root_ = fs::temp_directory_path() /
          ("ravex-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  // Clears a directory left behind by an earlier process that had the same pid.
  fs::remove_all(root_);
  fs::create_directories(root_);
}

HeadlessRun::~HeadlessRun() {
  std::error_code ec;
  // Owner permissions are added back to every entry first, so that remove_all can enter and empty
  // directories a test took rights away from; errors are swallowed because a destructor must not
  // throw.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

fs::path HeadlessRun::Mount(char letter, bool readOnly, bool missing) {
  // Adding 32 turns an upper-case letter into the lower-case directory name, so 'C' mounts
  // root_/c. A missing drive is still put in the mapping.
  const fs::path dir = root_ / std::string(1, static_cast<char>(letter + 32));
  if (!missing) fs::create_directories(dir);
  if (!drives_.empty()) drives_ += ";";
  // Mount('A', true) followed by Mount('C') gives "A=<root>/a,ro;C=<root>/c".
  drives_ += std::string(1, letter) + "=" + dir.string() + (readOnly ? ",ro" : "");
  mounted_.push_back(dir);
  return dir;
}

void HeadlessRun::WriteKeys() {
  std::ofstream(root_ / "keys.txt", std::ios::binary) << keys_;
  // Removing the old dump means a run that writes none reads back as an empty screen rather than
  // as an earlier run's.
  fs::remove(root_ / "screen.txt");
}

void HeadlessRun::ExecChild(const std::string& binary, const std::vector<std::string>& args,
                            bool traced) {
  const fs::path keys = root_ / "keys.txt", screen = root_ / "screen.txt",
                 out = root_ / "stdout.txt", err = root_ / "stderr.txt";
  const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard input comes from /dev/null, so keys reach the child only through the script.
  const int in = ::open("/dev/null", O_RDONLY);
  ::dup2(o, 1);
  ::dup2(e, 2);
  ::dup2(in, 0);
  if (!drives_.empty()) ::setenv("RAVEX_DRIVES", drives_.c_str(), 1);
  ::setenv("RAVEX_KEYS", keys.c_str(), 1);
  ::setenv("RAVEX_SCREEN", screen.c_str(), 1);
  // These are set after the RAVEX_ variables, so Env can override any of them.
  for (const auto& [k, v] : env_) ::setenv(k.c_str(), v.c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // With PTRACE_TRACEME the exec stops the child for RunKilledAt's tracer. Status 126 tells a
  // failed trace request apart from a failed exec (127).
  if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
  ::execv(binary.c_str(), argv.data());
  ::_exit(127);
}

RunResult HeadlessRun::Collect(int status) {
  RunResult r;
  // A death by signal reads as a shell reports it: SIGKILL (9) gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadAll(root_ / "stdout.txt");
  r.err = ReadAll(root_ / "stderr.txt");
  r.screen = ReadAll(root_ / "screen.txt");
  return r;
}

RunResult HeadlessRun::Run(const std::string& binary, const std::vector<std::string>& args) {
  WriteKeys();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ExecChild(binary, args, false);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return Collect(status);
}

std::vector<std::string> HeadlessRun::Screens(const std::string& dump) {
  std::vector<std::string> screens;
  const std::string separator = std::string(80, '=') + "\n";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dump.find(separator, start);
    // Text after the last separator is dropped, so each screen counts only once its separator line
    // has been written.
    if (end == std::string::npos) break;
    screens.push_back(dump.substr(start, end - start));
    start = end + separator.size();
  }
  return screens;
}

std::string HeadlessRun::Row(const std::string& screen, int row) {
  std::size_t start = 0;
  // Rows count from 1. A row past the end gives an empty string, and a last row with no newline
  // runs to the end of the screen.
  for (int r = 1; r < row; ++r) {
    start = screen.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = screen.find('\n', start);
  return screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace ravex::testing
