// Hostile images: impossible geometry, chains that loop or leave the volume,
// directories that contain themselves, sizes beyond their chains.  Each gives
// a drive that is not ready or a file that cannot be read, with a reason on
// standard error; nothing crashes, hangs or writes.
#include <fstream>

#include "image_fixture.h"
#include "platform/image/image_store.h"

namespace ravex::platform::image {
namespace {

// A 1.44 MB floppy as mkfs.fat lays it out: FATs at sectors 1 and 10, the
// root at 19, cluster 2 at sector 33.
constexpr std::size_t kRoot = 19 * 512;
constexpr std::size_t kData = 33 * 512;

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void SetFat12(std::vector<uint8_t>& img, uint32_t cluster, uint32_t value) {
  for (std::size_t fat : {std::size_t{512}, std::size_t{10 * 512}}) {
    uint8_t* p = &img[fat + cluster + cluster / 2];
    uint16_t pair = static_cast<uint16_t>(p[0] | p[1] << 8);
    pair = cluster & 1 ? static_cast<uint16_t>((pair & 0xF) | value << 4)
                       : static_cast<uint16_t>((pair & 0xF000) | value);
    p[0] = static_cast<uint8_t>(pair);
    p[1] = static_cast<uint8_t>(pair >> 8);
  }
}

void Put32(std::vector<uint8_t>& img, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) img[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Hostile {
  const char* what;
  void (*damage)(std::vector<uint8_t>&);
  bool mounts;         // the volume itself is still usable
  const char* report;  // part of the line on standard error
};

TEST(ImageHostile, DamageGivesErrorsNeverCrashesOrLoops) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k1440K);
  PutFile(img, "::/BIG.BIN", std::string(2000, 'b'), dir.path());  // clusters 2..5
  MustRun("mmd -i " + Quote(img.string()) + " ::/SUB");            // cluster 6
  PutFile(img, "::/SUB/F.TXT", "f", dir.path());                   // cluster 7
  const std::vector<uint8_t> clean = ReadAll(img);
  ASSERT_EQ(std::string(clean.begin() + kRoot, clean.begin() + kRoot + 11), "BIG     BIN");
  ASSERT_EQ(std::string(clean.begin() + kData + 4 * 512 + 64, clean.begin() + kData + 4 * 512 + 75),
            "F       TXT");

  const Hostile cases[] = {
      {"sector size 3", [](auto& b) { b[11] = 3, b[12] = 0; }, false, "impossible sector size"},
      {"no sectors per cluster", [](auto& b) { b[13] = 0; }, false, "impossible cluster size"},
      {"more sectors than the image", [](auto& b) { b[19] = 0xFF, b[20] = 0xFF; }, false,
       "shorter than the volume"},
      {"FAT of one sector", [](auto& b) { b[22] = 1, b[23] = 0; }, false, "FAT is too small"},
      {"not a boot sector", [](auto& b) { b[0] = 0; }, false, "no FAT volume"},
      {"chain loops", [](auto& b) { SetFat12(b, 4, 3); }, true, "damaged"},
      {"chain leaves the volume", [](auto& b) { SetFat12(b, 3, 0xF00); }, true, "damaged"},
      {"chain meets a free cluster", [](auto& b) { SetFat12(b, 3, 0); }, true, "damaged"},
      {"size beyond the chain", [](auto& b) { Put32(b, kRoot + 28, 900000); }, true, "damaged"},
      {"directory chain loops", [](auto& b) { SetFat12(b, 6, 6); }, true, ""},
      {"directory contains itself",
       [](auto& b) { b[kData + 4 * 512 + 64 + 11] = 0x10, b[kData + 4 * 512 + 64 + 26] = 6; }, true,
       ""},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = clean;
    c.damage(bytes);
    MemoryStore* store = nullptr;
    ImageDosOptions options;
    options.open = [&](const ImageMount&) {
      auto s = std::make_unique<MemoryStore>(bytes);
      store = s.get();
      store->beforeWrite = [](uint64_t, std::size_t) {
        ADD_FAILURE() << "wrote to a damaged image by reading it";
        return true;
      };
      return OpenImageResult{std::move(s), ""};
    };
    ImageDosFixture fx({{'A', img.string()}}, options);
    uint16_t rc = 0;
    fx.Get("A:\\BIG.BIN", &rc);
    std::vector<FindData> all = fx.List("A:\\*.*", kAttrDirectory);
    for (int depth = 0; depth < 40; ++depth) {
      // However deep the walk, each step ends.
      fx.List("A:\\SUB\\F.TXT\\*.*", kAttrDirectory);
      fx.Get("A:\\SUB\\F.TXT\\F.TXT");
    }
    if (!c.mounts) {
      EXPECT_EQ(rc, kErrFail);
      EXPECT_TRUE(all.empty());
    } else if (std::string(c.report).empty()) {
      EXPECT_EQ(rc, 0);
    } else {
      EXPECT_EQ(rc, kErrAccessDenied);
    }
    if (*c.report) {
      ASSERT_EQ(fx.reports.size(), 1u);
      EXPECT_NE(fx.reports[0].find(c.report), std::string::npos) << fx.reports[0];
    }
  }
}

}  // namespace
}  // namespace ravex::platform::image
