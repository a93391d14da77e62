// The writes of every change are ordered so that stopping after any one of
// them leaves, at worst, clusters no entry reaches: the run is replayed
// against an image that dies after its first write, its second, and so on,
// and fsck.fat judges what each death left behind.
#include <fstream>
#include <regex>
#include <sstream>

#include "image_fixture.h"
#include "platform/image/image_store.h"

namespace ravex::platform::image {
namespace {

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// What fsck.fat may say about an interrupted run: clusters no entry reaches,
// a chain longer than its file (the same clusters, seen from the file), the
// second FAT one step behind the first, and a free count not yet updated.
bool OnlyHarmless(const std::string& report, std::string& bad) {
  static const std::regex harmless(
      "fsck\\.fat .*|.*: \\d+ files, \\d+/\\d+ clusters|"
      "Reclaimed \\d+ unused clusters? \\(\\d+ bytes\\)( in \\d+ chains?)?\\.|"
      "Free cluster summary (wrong|uninitialized).*|  \\d+ -> \\d+|  Auto-correcting\\.|"
      "FATs differ but appear to be intact\\.|  Using first FAT\\.|"
      "/.*|  File size is \\d+ bytes, cluster chain length is > \\d+ bytes\\.|"
      "  Truncating file to \\d+ bytes\\.|Leaving filesystem unchanged\\.|"
      "Checking free cluster summary\\.|Perform changes \\?.*|\\s*");
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line))
    if (!std::regex_match(line, harmless)) {
      bad = line;
      return false;
    }
  return true;
}

void Scenario(Dos& dos) {
  int16_t h = -1;
  uint32_t done = 0, pos = 0;
  const std::string data(5000, 'n');
  if (dos.Create("A:\\SUB\\NEW.BIN", 0, h) == 0) {
    dos.Write(h, data.data(), static_cast<uint32_t>(data.size()), done);
    dos.Close(h);
  }
  if (dos.Open("A:\\GROW.TXT", kAccessReadWrite, h) == 0) {
    dos.Seek(h, 0, kSeekEnd, pos);
    dos.Write(h, data.data(), 3000, done);
    dos.Close(h);
  }
  if (dos.Open("A:\\CUT.TXT", kAccessReadWrite, h) == 0) {
    dos.Seek(h, 700, kSeekSet, pos);
    dos.Write(h, "", 0, done);
    dos.Close(h);
  }
  dos.Delete("A:\\LONGDE~1.TXT");
  dos.Rename("A:\\LONGRE~1.TXT", "A:\\SUB\\MOVED.TXT");
  dos.Rename("A:\\SUB\\MOVED.TXT", "A:\\SUB\\RENAMED.TXT");
}

TEST(ImageCrash, AKillAfterAnyWriteLeavesAtWorstLostClusters) {
  for (const ImageKind& kind : {k1440K, kSmallFat32}) {
    SCOPED_TRACE(kind.name);
    TempDir dir;
    const fs::path img = dir.path() / "base.img";
    MakeImage(img, kind);
    MustRun("mmd -i " + Quote(img.string()) + " ::/SUB");
    // Enough entries that SUB must grow a cluster for the new ones.
    for (int i = 0; i < 20; ++i)
      PutFile(img, "::/SUB/F" + std::to_string(i) + ".TXT", "x", dir.path());
    PutFile(img, "::/GROW.TXT", std::string(1500, 'g'), dir.path());
    PutFile(img, "::/CUT.TXT", std::string(3000, 'c'), dir.path());
    PutFile(img, "::/Long Delete Me.txt", std::string(2000, 'd'), dir.path());
    PutFile(img, "::/Long Rename Me.txt", std::string(2000, 'r'), dir.path());
    const std::vector<uint8_t> base = ReadAll(img);
    const fs::path dead = dir.path() / "dead.img";
    for (int limit = 0;; ++limit) {
      SCOPED_TRACE("killed after write " + std::to_string(limit));
      int writes = 0;
      std::vector<uint8_t> left;
      {
        ImageDosOptions options;
        MemoryStore* store = nullptr;
        options.open = [&](const ImageMount&) {
          auto s = std::make_unique<MemoryStore>(base);
          s->beforeWrite = [&](uint64_t, std::size_t) { return writes++ < limit; };
          store = s.get();
          return OpenImageResult{std::move(s), ""};
        };
        ImageDosFixture fx({{'A', img.string()}}, options);
        fx.dos().SetCriticalErrorHandler(
            [](uint8_t, uint8_t, uint8_t) { return CriticalAnswer::kFail; });
        Scenario(fx.dos());
        ASSERT_NE(store, nullptr);
        left = store->bytes();
      }
      std::ofstream(dead, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(left.data()),
                 static_cast<std::streamsize>(left.size()));
      const CommandResult r = Fsck(dead);
      std::string bad;
      EXPECT_TRUE(OnlyHarmless(r.output, bad)) << bad << "\n" << r.output;
      // Every file that is there holds exactly what it held or what it was given.
      const std::string grow = GetFile(dead, "::/GROW.TXT");
      EXPECT_TRUE(grow == std::string(1500, 'g') ||
                  grow == std::string(1500, 'g') + std::string(3000, 'n'))
          << grow.size();
      if (writes <= limit) {
        ExpectClean(dead);
        EXPECT_GT(limit, 10);
        break;
      }
    }
  }
}

}  // namespace
}  // namespace ravex::platform::image
