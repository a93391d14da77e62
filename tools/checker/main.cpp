// ravexchk: the companion checker that writes the cure module's TransferFiles.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "checker/check_drive.h"
#include "checker/host_console.h"
#include "checker/options.h"
#include "platform/cp866.h"
#include "platform/host/host_machine.h"
#include "platform/host/printable_text.h"

int main(int argc, char** argv) {
  using namespace ravex::checker;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help") {
      std::fputs(UsageText(), stdout);
      return 0;
    }
    if (a == "--version") {
      std::fputs(VersionText(), stdout);
      return 0;
    }
  }
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) {
    std::fprintf(stderr, "ravexchk: %s\nTry \"ravexchk --help\".\n",
                 ravex::platform::host::EscapeControls(error).c_str());
    return 2;
  }
  // The checker only prints: no terminal of the cure module's size is needed.
  auto machine = ravex::platform::host::StartHostMachine(argc, argv, false);
  if (!machine) return 98;
  // The machine turns Ctrl-C into a DOS break that the cure module answers
  // with a beep; the checker has no one to ask, so Ctrl-C simply ends it.  A
  // run ended that way leaves no torn file behind: the next run finds the
  // old files in place, or the new ones ready to be finished.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGQUIT, SIG_DFL);
  Console console;
  console.out = [&machine](std::string_view text) { machine->WriteStdout(text); };
  // Line ends are kept as they are; the code page would turn them into glyphs.
  console.err = [](std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const std::string utf8 = ravex::platform::host::EscapeControls(
          ravex::platform::Cp866ToUtf8(text.substr(start, end - start)));
      std::fwrite(utf8.data(), 1, utf8.size(), stderr);
      if (end < text.size()) std::fputc('\n', stderr);
      start = end + 1;
    }
  };
  console.progress = MakeProgressLine();
  console.identify = HostIdentity(*machine);
  console.identifyFound = HostFoundIdentity(*machine);
  const int code = RunChecker(*machine, options, console, HostNow());
  machine->Exit(code);
}
