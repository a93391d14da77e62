// Loads fuzzed settings files: the record in force afterwards is either the
// built-in one or exactly the unscrambled file, and the two switches are the
// words of that record.
#include "driver/settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/cp866.h"
#include "platform/testing/test_machine.h"
#include "support/runtime.h"

namespace {

// One harness, built once, holds a test machine, a runtime and run options. Each input becomes the
// settings file on drive C, under its CP866 name converted for the host. Settings are reset and
// then loaded. The record in force must equal either the built-in record or the first record-sized
// bytes of the file after ScrambleSettings. The two switches are little-endian words at bytes 9–10
// and 11–12. A record taken from the file must also start with 0xAA and carry its checksum in the
// last two bytes.
struct Harness {
  ravex::platform::testing::TestMachine tm;
  ravex::support::Runtime rt{tm.machine()};
  ravex::driver::RunOptions options;
};

Harness& TheHarness() {
  static Harness* h = new Harness();
  return *h;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "settings: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = TheHarness();
  const auto hostName = ravex::platform::Cp866ToUtf8(ravex::driver::kSettingsFileName);
  std::ofstream(h.tm.HostDir('C') / hostName, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Reset, so a record loaded from an earlier input cannot pass as this one's.
  h.rt.settings = ravex::support::Settings{};
  ravex::driver::LoadSettings(h.rt, h.options);

  const auto& record = h.rt.settings.record;
  // Only a record's length of the input is taken; a shorter file can never count as fromFile.
  std::vector<uint8_t> plain(data, data + std::min<size_t>(size, record.size()));
  ravex::driver::ScrambleSettings(plain);
  const bool builtIn = record == ravex::support::BuiltInSettingsRecord();
  const bool fromFile =
      size >= record.size() && std::equal(plain.begin(), plain.end(), record.begin());
  Check(builtIn || fromFile, "record is neither the built-in one nor the file's");
  Check(h.rt.settings.contentCheck == static_cast<int16_t>(record[9] | record[10] << 8),
        "ContentCheck");
  Check(h.rt.settings.keepExeHeader == static_cast<int16_t>(record[11] | record[12] << 8),
        "KeepExeHeader");
  // A file that happens to equal the built-in record is not held to the marker and checksum.
  if (fromFile && !builtIn)
    Check(record[0] == 0xAA &&
              ravex::driver::SettingsChecksum(record) == (record[2046] | record[2047] << 8),
          "accepted a record without marker or checksum");
  return 0;
}
