#include "platform/host/host_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/host/env_config.h"
#include "platform/host/headless_display.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_dos.h"
#include "platform/host/host_output.h"
#include "platform/host/host_signals.h"
#include "platform/host/printable_text.h"
#include "platform/host/program_path.h"
#include "platform/host/terminal_display.h"
#include "platform/host/terminal_keys.h"
#include "platform/host/terminal_probe.h"
#include "platform/image/image_dos.h"
#include "platform/script_keys.h"

namespace ravex::platform::host {

namespace {

namespace fs = std::filesystem;

// A key script is a few lines a person wrote; anything this large is not one.
constexpr std::uintmax_t kMaxKeyScriptBytes = 1 << 20;

// What standard output, the speaker and the exit share.  When the last owner
// lets go, breaks have nowhere to go any more.
struct HostShared {
  std::shared_ptr<TerminalScreen> terminal;  // null when headless
  StdoutConverter converter;

  ~HostShared() { SetBreakTarget(nullptr); }

  void WriteStdout(std::string_view cp866) { Emit(converter.Convert(cp866)); }
  void Emit(const std::string& utf8) {
    if (utf8.empty()) return;
    if (terminal)
      terminal->WriteOutput(utf8);
    else
      WriteAll(STDOUT_FILENO, utf8);
  }
  [[noreturn]] void Exit(int status) {
    Emit(converter.Finish());
    if (terminal) terminal->Restore();
    std::fflush(nullptr);
    // Nothing else is closed or flushed: on the reboot exit every file stays
    // exactly as the program left it, and the other exits need no more.
    ::_exit(status);
  }
};

std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

std::string ExecutablePath(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec && argv0 != nullptr) exe = fs::absolute(argv0, ec);
  return fs::weakly_canonical(exe, ec).string();
}

std::string ProgramName(const std::string& exe) {
  const std::string name = fs::path(exe).filename().string();
  return name.empty() ? "ravexcm" : name;
}

// Read to its end rather than measured first: a script may come through a
// pipe or a device, which have no size.  A named pipe nobody writes to must
// not hold the start up: it is opened without waiting for a writer, and then
// read as any file is (no writer reads as an empty script).
bool ReadScriptText(const std::string& file, std::string& text, std::string& error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
  if (fd < 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    if (fd >= 0) ::close(fd);
    error = "RAVEX_KEYS: cannot read the key script \"" + file + "\"";
    return false;
  }
  char chunk[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "RAVEX_KEYS: cannot read the key script \"" + file + "\"";
      ok = false;
      break;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > kMaxKeyScriptBytes) {
      error = "RAVEX_KEYS: the key script \"" + file + "\" is too large";
      ok = false;
      break;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

bool ReadKeyScript(const std::string& file, std::vector<ScriptKey>& keys, std::string& error) {
  std::string text;
  if (!ReadScriptText(file, text, error)) return false;
  std::string bad;
  if (!ParseKeyScript(text, keys, bad)) {
    error = "RAVEX_KEYS: unknown key \"" + bad + "\" in \"" + file + "\"";
    return false;
  }
  return true;
}

// The drives with their directories as the host resolves them, to find the
// binary even when a drive or the binary is reached through a link.
std::vector<DriveMount> CanonicalDrives(const std::vector<DriveMount>& drives) {
  std::vector<DriveMount> out = drives;
  for (auto& d : out) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(d.hostDir, ec);
    if (!ec) d.hostDir = p.string();
  }
  return out;
}

void SettleProgramPath(HostSettings& settings, const std::string& exe, std::string& programPath) {
  const ProgramLocation where = LocateProgram(exe, CanonicalDrives(settings.dos.drives));
  programPath = settings.programPath ? *settings.programPath : where.dosPath;
  if (where.extraDrive) settings.dos.drives.push_back(*where.extraDrive);
}

int OpenScreenFile(const std::string& file, std::string& error) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) error = "RAVEX_SCREEN: cannot open \"" + file + "\": " + std::strerror(errno);
  return fd;
}

// The terminal to read keys from: standard input, or the controlling
// terminal when standard input is redirected.
int KeyboardFd() {
  if (::isatty(STDIN_FILENO)) return STDIN_FILENO;
  const int fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
  return fd;
}

void BuildTerminalParts(MachineParts& parts, const std::shared_ptr<HostShared>& shared) {
  shared->terminal = std::make_shared<TerminalScreen>(parts.adapter);
  parts.display = std::make_unique<TerminalDisplay>(shared->terminal);
  const int fd = KeyboardFd();
  if (fd >= 0)
    parts.keys = std::make_unique<TerminalKeySource>(fd, [] { RaiseBreak(); });
  else
    parts.keys = std::make_unique<ScriptKeySource>(std::vector<ScriptKey>{});
  std::weak_ptr<TerminalScreen> screen = shared->terminal;
  parts.speaker = std::make_unique<BellSpeaker>([screen] {
    if (auto s = screen.lock()) s->Beep();
  });
}

void BuildHeadlessParts(MachineParts& parts, std::vector<ScriptKey> script, int dumpFd) {
  parts.display = std::make_unique<HeadlessDisplay>(dumpFd);
  parts.keys = std::make_unique<ScriptKeySource>(std::move(script));
  parts.speaker = std::make_unique<BellSpeaker>(nullptr);
}

}  // namespace

std::unique_ptr<Machine> StartHostMachine(int /*argc*/, char** argv, bool fullScreen) {
  const std::string exe = ExecutablePath(argv != nullptr ? argv[0] : nullptr);
  const std::string name = ProgramName(exe);
  auto fail = [&name](const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), EscapeControls(error).c_str());
    return std::unique_ptr<Machine>();
  };

  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) return fail("cannot find the current directory: " + ec.message());
  HostSettings settings;
  std::string error;
  if (!ParseHostSettings(GetEnv, cwd.string(), settings, error)) return fail(error);
  std::vector<ScriptKey> script;
  if (settings.keysFile && !ReadKeyScript(*settings.keysFile, script, error)) return fail(error);
  const bool terminal = fullScreen && ::isatty(STDOUT_FILENO) && !settings.keysFile;
  if (terminal && !ProbeTerminal(STDOUT_FILENO, error)) return fail(error);
  int dumpFd = -1;
  if (!terminal && settings.screenFile) {
    dumpFd = OpenScreenFile(*settings.screenFile, error);
    if (dumpFd < 0) return fail(error);
  }

  MachineParts parts;
  SettleProgramPath(settings, exe, parts.programPath);
  parts.adapter = settings.adapter;
  parts.heapLimit = settings.heapLimit;
  parts.memory = std::make_unique<Memory>();
  image::ImageDosOptions images;
  images.report = [name](const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), EscapeControls(line).c_str());
  };
  parts.dos = image::MakeDrivesDos(*parts.memory, settings.dos, std::move(images));
  parts.clock = std::make_unique<HostClock>();
  auto shared = std::make_shared<HostShared>();
  if (terminal)
    BuildTerminalParts(parts, shared);
  else
    BuildHeadlessParts(parts, std::move(script), dumpFd);
  parts.writeStdout = [shared](std::string_view s) { shared->WriteStdout(s); };
  parts.exit = [shared](int status) { shared->Exit(status); };

  auto machine = std::make_unique<Machine>(std::move(parts));
  SetBreakTarget(machine.get());
  InstallBreakSignals();
  if (terminal) InstallTerminalSignals();
  return machine;
}

}  // namespace ravex::platform::host
