// Mounts fuzzed disk images and walks them: every directory listed, every
// file opened and read to its end.  Whatever the image says, the backend must
// answer with DOS errors, never crash, loop or touch memory it does not own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host_dos.h"
#include "platform/image/image_dos.h"
#include "platform/memory.h"

namespace {

using namespace ravex::platform;

// Paths are at most 255 characters, which also bounds the depth of a walk
// through directories that contain themselves.
void Walk(Dos& dos, const std::string& dir, int& budget) {
  FindState st;
  FindData f;
  std::vector<FindData> found;
  for (uint16_t rc = dos.FindFirst(dir + "\\*.*", 0x16, st, f); rc == 0 && budget-- > 0;
       rc = dos.FindNext(st, f))
    found.push_back(f);
  for (const auto& e : found) {
    if (e.name == "." || e.name == "..") continue;
    const std::string path = dir + "\\" + e.name;
    if (path.size() > 200) continue;
    if (e.attr & kAttrDirectory) {
      Walk(dos, path, budget);
      continue;
    }
    int16_t h = -1;
    if (dos.Open(path, kAccessRead, h) != 0) continue;
    static char buf[65536];
    uint32_t done = 0, total = 0;
    while (dos.Read(h, buf, sizeof buf, done) == 0 && done > 0) {
      total += done;
      if (total > e.size) std::abort();  // read past the recorded size
    }
    dos.Close(h);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Memory memory;
  host::HostDosConfig cfg;
  cfg.drives.push_back({'A', "/nonexistent-ravex-image", true});
  image::ImageDosOptions options;
  const std::vector<uint8_t> bytes(data, data + size);
  options.open = [&bytes](const image::ImageMount&) {
    image::OpenImageResult r;
    r.store = std::make_unique<image::MemoryStore>(bytes, false);
    return r;
  };
  auto dos = image::MakeImageDos(memory, host::MakeHostDos(memory, cfg),
                                 {image::ImageMount{'A', "fuzz.img", 0, true}}, options);
  ExtFreeSpace e;
  dos->GetExtFreeSpace("A:\\", e);
  std::array<uint8_t, 512> sector{};
  dos->AbsoluteRead(0, 0, sector);
  int budget = 4096;
  Walk(*dos, "A:", budget);
  return 0;
}
