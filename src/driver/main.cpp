// ravexcm: the cure module.
#include "platform/host/host_machine.h"

int main(int argc, char** argv) {
  auto machine = ravex::platform::host::StartHostMachine(argc, argv);
  if (!machine) return 98;
  machine->Exit(0);
}
