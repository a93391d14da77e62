// ravexcm: the cure module.
#include <string>
#include <vector>

#include "driver/program.h"
#include "platform/cp866.h"
#include "platform/host/host_machine.h"

int main(int argc, char** argv) {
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
