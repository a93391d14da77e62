// ravexcm: the cure module.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/program.h"
#include "platform/cp866.h"
#include "platform/host/host_machine.h"

namespace {

// Printed before the machine starts, so that it needs neither drives nor a
// terminal of the program's size.
constexpr const char* kUsage =
    "Usage: ravexcm [options] D: ... | *\n"
    "\n"
    "Ravex Cure Module keeps the CureTable of each given disk up to date from the\n"
    "TransferFile that the checker (ravexchk) writes, and in restoration mode\n"
    "rebuilds changed executables from their tables.\n"
    "\n"
    "  /A       do not save and restore the user's screen\n"
    "  /B       do not paint the background\n"
    "  /C       general tables, in the root of each disk\n"
    "  /FON     paint the background with blanks instead of the shaded pattern\n"
    "  /H       do not hide the TransferFile again when it was hidden\n"
    "  /Lhex    table name pattern as 22 hexadecimal digits (8 + 3 bytes)\n"
    "  /Nname   table name pattern from a 12-character file name\n"
    "  /MO      monochrome colours on a colour display\n"
    "  /P       personal tables, all in one table directory\n"
    "  /R       restoration mode (started from the write-protected boot floppy)\n"
    "  /Tdir    directory of the personal tables\n"
    "  /Wdir    work directory: settings file and personal tables; implies /A\n"
    "\n"
    "Options may also start with \"-\".  The host side is set up with the\n"
    "RAVEX_DRIVES, RAVEX_DOS_VERSION, RAVEX_BOOT_DRIVE, RAVEX_PROGRAM_PATH,\n"
    "RAVEX_DISPLAY, RAVEX_HEAP_LIMIT, RAVEX_KEYS and RAVEX_SCREEN variables;\n"
    "see README.md.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--version") {
    std::fputs("ravexcm " RAVEX_VERSION "\n", stdout);
    return 0;
  }
  auto machine = ravex::platform::host::StartHostMachine(argc, argv);
  if (!machine) return 98;
  // DOS hands the program its arguments in the code page; an argument the
  // code page cannot write is passed on as "?" and fails as a bad argument.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    auto converted = ravex::platform::Utf8ToCp866(argv[i]);
    args.push_back(converted ? *converted : std::string("?"));
  }
  const int code = ravex::driver::RunProgram(*machine, args);
  machine->Exit(code & 0xFF);
}
