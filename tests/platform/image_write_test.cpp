// Image drives written: after every change fsck.fat finds the volume clean
// and mtools sees exactly the files, sizes, attributes and dates meant.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "image_fixture.h"

namespace ravex::platform::image {
namespace {

// Byte i is (i * 13 + seed * 5 + i / 509) kept to its low eight bits, so n = 3 with seed = 2 gives
// 10, 23, 36; the i / 509 term adds one more every 509 bytes, so the run of i * 13, which repeats
// every 256 bytes, shifts as the data grows.
std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 13 + seed * 5 + i / 509) & 0xFF);
  return s;
}

// mattrib's letters for a file, such as "A  H" squeezed to "AH".
std::string MtoolsAttrs(const fs::path& img, const std::string& path) {
  // mattrib prints the attribute letters and their padding before the "::" path, so "A  H
  // ::/SUB/SMALL.TXT" becomes "AH"; if "::" is missing, find gives npos and every non-space
  // character of the output is kept.
  const CommandResult r = RunCommand("mattrib -i " + Quote(img.string()) + " " + Quote(path));
  std::string letters;
  for (char c : r.output.substr(0, r.output.find("::")))
    if (c != ' ') letters += c;
  return letters;
}

TEST(ImageWrite, CreateWriteTruncateExtendRenameDeleteOnEveryFatType) {
  // The same steps run on a 360K floppy, a FAT16 and a FAT32 image, each in its own temporary
  // directory.
  for (const ImageKind& kind : {k360K, kFat16, kFat32}) {
    SCOPED_TRACE(kind.name);
    TempDir dir;
    const fs::path img = dir.path() / "disk.img";
    MakeImage(img, kind);
    MustRun("mmd -i " + Quote(img.string()) + " ::/SUB");
    // Both files are put in by mtools with long names, so their directory entries carry long-name
    // entries as well as the short aliases used below.
    PutFile(img, "::/SUB/Old Long Name.dat", "old", dir.path());
    PutFile(img, "::/Gone With LFN.txt", "bye", dir.path());
    // 150000 bytes take many clusters on every image kind, so BIG.BIN needs a chain of clusters
    // rather than a single one.
    const std::string big = Pattern(150000, 2);
    {
      ImageDosFixture fx({{'A', img.string()}});
      ASSERT_EQ(fx.Put("A:\\BIG.BIN", big), 0);
      ASSERT_EQ(fx.Put("A:\\SUB\\SMALL.TXT", "small", kAttrHidden), 0);
      // Shortened, then grown in place, then rewritten from the start.
      int16_t h = -1;
      ASSERT_EQ(fx.dos().Create("A:\\SHRINK.DAT", 0, h), 0);
      uint32_t done = 0, pos = 0;
      ASSERT_EQ(fx.dos().Write(h, big.data(), 40000, done), 0);
      ASSERT_EQ(fx.dos().Seek(h, 1000, kSeekSet, pos), 0);
      ASSERT_EQ(fx.dos().Write(h, "", 0, done), 0);
      ASSERT_EQ(fx.dos().Seek(h, 0, kSeekSet, pos), 0);
      ASSERT_EQ(fx.dos().Write(h, "XY", 2, done), 0);
      ASSERT_EQ(fx.dos().Close(h), 0);
      // OLDLON~1.DAT is the short alias mtools gave "Old Long Name.dat"; the file is renamed
      // inside SUB and then moved to the root under a second name.
      ASSERT_EQ(fx.dos().Rename("A:\\SUB\\OLDLON~1.DAT", "A:\\SUB\\NEW.DAT"), 0);
      ASSERT_EQ(fx.dos().Rename("A:\\SUB\\NEW.DAT", "A:\\MOVED.DAT"), 0);
      ASSERT_EQ(fx.dos().Delete("A:\\GONEWI~1.TXT"), 0);
      ASSERT_EQ(fx.dos().SetAttributes("A:\\BIG.BIN", kAttrReadOnly), 0);
      EXPECT_EQ(fx.dos().Delete("A:\\BIG.BIN"), kErrAccessDenied);
      EXPECT_EQ(fx.dos().Rename("A:\\MOVED.DAT", "A:\\SHRINK.DAT"), kErrAccessDenied);
      // The base name TOOLONGNAME has eleven characters, more than eight, and Create refuses it
      // with access denied.
      EXPECT_EQ(fx.dos().Create("A:\\TOOLONGNAME.TXT", 0, h), kErrAccessDenied);
      // SUB2 does not exist, so the target path is reported as not found.
      EXPECT_EQ(fx.dos().Rename("A:\\SUB", "A:\\SUB2\\SUB"), kErrPathNotFound);
      EXPECT_EQ(fx.Get("A:\\MOVED.DAT"), "old");
      // The fixture reported nothing during any of the steps above.
      EXPECT_TRUE(fx.reports.empty());
    }
    ExpectClean(img);
    EXPECT_EQ(GetFile(img, "::/BIG.BIN"), big);
    EXPECT_EQ(GetFile(img, "::/SUB/SMALL.TXT"), "small");
    std::string shrunk = big.substr(0, 1000);
    shrunk.replace(0, 2, "XY");
    EXPECT_EQ(GetFile(img, "::/SHRINK.DAT"), shrunk);
    EXPECT_EQ(GetFile(img, "::/MOVED.DAT"), "old");
    EXPECT_EQ(MtoolsAttrs(img, "::/BIG.BIN"), "R");  // exactly what was set
    // SMALL.TXT was given only the hidden bit through Put, yet mattrib shows the archive bit
    // beside it.
    EXPECT_EQ(MtoolsAttrs(img, "::/SUB/SMALL.TXT"), "AH");
    // Long names went with their files: no orphans for fsck, none in a listing.
    const CommandResult listing = RunCommand("mdir -a -i " + Quote(img.string()) + " ::/ ::/SUB");
    EXPECT_EQ(listing.output.find("Old Long"), std::string::npos) << listing.output;
    EXPECT_EQ(listing.output.find("Gone"), std::string::npos) << listing.output;
    EXPECT_EQ(listing.output.find("OLDLON"), std::string::npos) << listing.output;
  }
}

// Function 5Bh on an image: an existing entry stays as it is.
TEST(ImageWrite, CreateNewNeverTakesOverAnEntry) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k1440K);
  {
    ImageDosFixture fx({{'A', img.string()}});
    ASSERT_EQ(fx.Put("A:\\OLD.TXT", "old content", kAttrHidden), 0);
    int16_t h = -1;
    // CreateNew fails on the existing name, and the hidden file's content stays as it was.
    EXPECT_EQ(fx.dos().CreateNew("A:\\OLD.TXT", 0, h), kErrFileExists);
    EXPECT_EQ(fx.Get("A:\\OLD.TXT"), "old content");
    ASSERT_EQ(fx.dos().CreateNew("A:\\NEW.TXT", 0, h), 0);
    uint32_t done = 0;
    ASSERT_EQ(fx.dos().Write(h, "new", 3, done), 0);
    ASSERT_EQ(fx.dos().Close(h), 0);
    // After NEW.TXT has been written and closed, it counts as existing too.
    EXPECT_EQ(fx.dos().CreateNew("A:\\NEW.TXT", 0, h), kErrFileExists);
  }
  ExpectClean(img);
  EXPECT_EQ(GetFile(img, "::/OLD.TXT"), "old content");
  EXPECT_EQ(GetFile(img, "::/NEW.TXT"), "new");
}

TEST(ImageWrite, StampsAreTheOnesDosWouldWrite) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k1440K);
  {
    ImageDosFixture fx({{'A', img.string()}});
    ASSERT_EQ(fx.Put("A:\\NOW.TXT", "now"), 0);  // stamped when closed: 2001-02-03 12:34:56
    int16_t h = -1;
    ASSERT_EQ(fx.dos().Create("A:\\KEPT.TXT", 0, h), 0);
    uint32_t done = 0;
    ASSERT_EQ(fx.dos().Write(h, "kept", 4, done), 0);
    ASSERT_EQ(fx.dos().SetFileTime(h, PackDosTime(23, 59, 58), PackDosDate(1989, 12, 31)), 0);
    ASSERT_EQ(fx.dos().Commit(h), 0);
    ASSERT_EQ(fx.dos().Close(h), 0);
  }
  ExpectClean(img);
  const CommandResult r = RunCommand("mdir -i " + Quote(img.string()) + " ::/");
  // mdir shows hours and minutes only, so the seconds of both stamps go unchecked.
  EXPECT_NE(r.output.find("NOW      TXT         3 2001-02-03  12:34"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("KEPT     TXT         4 1989-12-31  23:59"), std::string::npos)
      << r.output;
}

// Extending a file inside its last cluster shows what the cluster held past
// the old end, as DOS does; new clusters come zeroed.
TEST(ImageWrite, ExtendingShowsTheSlackOfTheLastCluster) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k1440K);  // 512-byte clusters
  // "clean" takes 5 bytes of a 512-byte cluster, which leaves 507 bytes of slack.
  PutFile(img, "::/PROG.COM", "clean", dir.path());
  {
    // A stealth infection's tail, beyond the recorded end in the same cluster.
    ImageDosFixture fx({{'A', img.string()}});
    int16_t h = -1;
    ASSERT_EQ(fx.dos().Open("A:\\PROG.COM", kAccessReadWrite, h), 0);
    uint32_t done = 0, pos = 0;
    ASSERT_EQ(fx.dos().Seek(h, 0, kSeekEnd, pos), 0);
    ASSERT_EQ(fx.dos().Write(h, "+TAIL", 5, done), 0);
    ASSERT_EQ(fx.dos().Seek(h, 5, kSeekSet, pos), 0);
    // The zero-byte write at offset 5 cuts the file back to 5 bytes, while "+TAIL" stays in the
    // slack at offsets 5-9.
    ASSERT_EQ(fx.dos().Write(h, "", 0, done), 0);  // back to the clean length
    ASSERT_EQ(fx.dos().Close(h), 0);
  }
  EXPECT_EQ(GetFile(img, "::/PROG.COM"), "clean");
  {
    ImageDosFixture fx({{'A', img.string()}});
    int16_t h = -1;
    ASSERT_EQ(fx.dos().Open("A:\\PROG.COM", kAccessReadWrite, h), 0);
    uint32_t done = 0, pos = 0;
    // Growing to 600 bytes fills the rest of the first cluster (bytes 5-511) and takes 88 bytes of
    // a second one (600 - 512 = 88).
    ASSERT_EQ(fx.dos().Seek(h, 600, kSeekSet, pos), 0);
    ASSERT_EQ(fx.dos().Write(h, "", 0, done), 0);
    ASSERT_EQ(fx.dos().Seek(h, 0, kSeekSet, pos), 0);
    std::string all(600, '?');
    ASSERT_EQ(fx.dos().Read(h, all.data(), 600, done), 0);
    ASSERT_EQ(done, 600u);
    EXPECT_EQ(all.substr(0, 10), "clean+TAIL");
    EXPECT_EQ(all.substr(512), std::string(88, '\0'));
    ASSERT_EQ(fx.dos().Close(h), 0);
  }
  ExpectClean(img);
}

TEST(ImageWrite, WriteProtectedDrivesAndReadOnlyImageFiles) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k1440K);
  PutFile(img, "::/A.TXT", "a", dir.path());
  const fs::path locked = dir.path() / "locked.img";
  fs::copy_file(img, locked);
  // The copy loses owner write permission at the host level, so drive B is protected by its file
  // rather than by a mount flag.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
  std::ifstream before(img, std::ios::binary);
  const std::string original(std::istreambuf_iterator<char>(before), {});
  ImageDosFixture fx({{'A', img.string(), true}, {'B', locked.string()}});
  std::vector<uint8_t> codes;
  // Each critical error records its code and answers fail, so the DOS calls below return kErrFail.
  fx.dos().SetCriticalErrorHandler([&](uint8_t code, uint8_t, uint8_t) {
    codes.push_back(code);
    return CriticalAnswer::kFail;
  });
  // The superuser may write any file: then only the ,ro drive can be tried.
  const bool fileProtects = ::access(locked.c_str(), W_OK) != 0;
  for (const char* drive : {"A:", "B:"}) {
    SCOPED_TRACE(drive);
    if (drive[0] == 'B' && !fileProtects) continue;
    codes.clear();
    const std::string d = drive;
    int16_t h = -1;
    EXPECT_EQ(fx.dos().Create(d + "\\NEW.TXT", 0, h), kErrFail);
    // One handler call for each refused operation: after Create, Delete, SetAttributes and Write,
    // codes holds four.
    EXPECT_EQ(codes.size(), 1u);
    EXPECT_EQ(fx.dos().Delete(d + "\\A.TXT"), kErrFail);
    EXPECT_EQ(fx.dos().SetAttributes(d + "\\A.TXT", kAttrHidden), kErrFail);
    // Opening for read-write still succeeds; only the write itself is refused.
    ASSERT_EQ(fx.dos().Open(d + "\\A.TXT", kAccessReadWrite, h), 0);
    uint32_t done = 0;
    EXPECT_EQ(fx.dos().Write(h, "x", 1, done), kErrFail);
    EXPECT_EQ(codes.size(), 4u);
    EXPECT_EQ(fx.dos().Close(h), 0);
    std::array<uint8_t, 512> s{};
    // The drive letter becomes its number, A as 0 and B as 1, for absolute sector access; reading
    // sector 0 works on both drives.
    ASSERT_EQ(fx.dos().AbsoluteRead(static_cast<uint8_t>(d[0] - 'A'), 0, s), 0);
    // Absolute writes give their error straight back, without the handler.
    EXPECT_EQ(fx.dos().AbsoluteWrite(static_cast<uint8_t>(d[0] - 'A'), 0, s), kErrWriteProtect);
    EXPECT_EQ(codes, std::vector<uint8_t>(4, kCritWriteProtect));
    EXPECT_EQ(fx.Get(d + "\\A.TXT"), "a");
  }
  fx.Unmount();
  std::ifstream after(img, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), original);
}

TEST(ImageWrite, AbsoluteWriteChangesTheRealSector) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k1440K);
  ImageDosFixture fx({{'A', img.string()}});
  std::array<uint8_t, 512> s{};
  ASSERT_EQ(fx.dos().AbsoluteRead(0, 0, s), 0);
  s[3] = 'R';  // the OEM name: changes nothing of the layout
  ASSERT_EQ(fx.dos().AbsoluteWrite(0, 0, s), 0);
  // A file written after the changed boot sector shows that the drive still works.
  ASSERT_EQ(fx.Put("A:\\AFTER.TXT", "after"), 0);
  fx.Unmount();
  std::ifstream in(img, std::ios::binary);
  char head[4];
  in.read(head, 4);
  EXPECT_EQ(head[3], 'R');
  ExpectClean(img);
  EXPECT_EQ(GetFile(img, "::/AFTER.TXT"), "after");
}

TEST(ImageWrite, AFullDiskIsAShortWriteAndTheFatsStayEqual) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k360K);
  ImageDosFixture fx({{'A', img.string()}});
  ExtFreeSpace e;
  ASSERT_EQ(fx.dos().GetExtFreeSpace("A:\\", e), 0);
  // Free bytes = free clusters × sectors per cluster × bytes per sector; the data is 5000 bytes
  // more than that.
  const uint32_t room = e.availableClusters * e.sectorsPerCluster * e.bytesPerSector;
  const std::string data = Pattern(room + 5000, 3);
  int16_t h = -1;
  ASSERT_EQ(fx.dos().Create("A:\\FULL.BIN", 0, h), 0);
  uint32_t done = 0;
  // The write still returns 0; the disk running out shows only in done, which equals room and not
  // data.size().
  ASSERT_EQ(fx.dos().Write(h, data.data(), static_cast<uint32_t>(data.size()), done), 0);
  EXPECT_EQ(done, room);
  ASSERT_EQ(fx.dos().Close(h), 0);
  ASSERT_EQ(fx.dos().GetExtFreeSpace("A:\\", e), 0);
  EXPECT_EQ(e.availableClusters, 0u);
  // The file is deleted again, so fsck checks the FATs after the clusters were freed.
  ASSERT_EQ(fx.dos().Delete("A:\\FULL.BIN"), 0);
  fx.Unmount();
  ExpectClean(img);  // fsck.fat also compares the two FATs
}

}  // namespace
}  // namespace ravex::platform::image

namespace ravex::platform::image {
namespace {

// Image drives and host directories side by side: one numbering of handles,
// DOS's sharing rules on the image, and no rename between drives.
TEST(ImageDos, HandlesSharingAndRenamesAcrossDrives) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k1440K);
  PutFile(img, "::/A.TXT", "image", dir.path());
  ImageDosFixture fx({{'A', img.string()}});
  ASSERT_EQ(fx.Put("C:\\H.TXT", "host"), 0);
  int16_t a = -1, c = -1, again = -1;
  ASSERT_EQ(fx.dos().Open("A:\\A.TXT", kAccessReadWrite | kShareDenyWrite, a), 0);
  ASSERT_EQ(fx.dos().Open("C:\\H.TXT", kAccessRead, c), 0);
  // Handles on the image and on the host directory come from the same numbering, so they must
  // differ.
  EXPECT_NE(a, c);
  char buf[8];
  uint32_t done = 0;
  ASSERT_EQ(fx.dos().Read(c, buf, sizeof buf, done), 0);
  EXPECT_EQ(std::string(buf, done), "host");
  ASSERT_EQ(fx.dos().Read(a, buf, sizeof buf, done), 0);
  EXPECT_EQ(std::string(buf, done), "image");
  // Kept to itself by the first handle: no second open, no delete.
  EXPECT_EQ(fx.dos().Open("A:\\A.TXT", kAccessRead, again), kErrSharingViolation);
  EXPECT_EQ(fx.dos().Delete("A:\\A.TXT"), kErrAccessDenied);
  // c was opened for reading only, so writing through it is refused.
  EXPECT_EQ(fx.dos().Write(c, "x", 1, done), kErrAccessDenied);
  // Renamed while open: the handle's later writes land on the renamed file.
  ASSERT_EQ(fx.dos().Rename("A:\\A.TXT", "A:\\B.TXT"), 0);
  ASSERT_EQ(fx.dos().Write(a, "!", 1, done), 0);
  EXPECT_EQ(fx.dos().Close(a), 0);
  EXPECT_EQ(fx.dos().Close(c), 0);
  // A handle that is already closed gives kErrInvalidHandle.
  EXPECT_EQ(fx.dos().Close(a), kErrInvalidHandle);
  EXPECT_EQ(fx.Get("A:\\B.TXT"), "image!");
  // A rename between drives is refused either way; a rename within drive C: succeeds.
  EXPECT_EQ(fx.dos().Rename("A:\\B.TXT", "C:\\B.TXT"), kErrNotSameDevice);
  EXPECT_EQ(fx.dos().Rename("C:\\H.TXT", "A:\\H.TXT"), kErrNotSameDevice);
  EXPECT_EQ(fx.dos().Rename("C:\\H.TXT", "C:\\G.TXT"), 0);
  fx.Unmount();
  ExpectClean(img);
  EXPECT_EQ(GetFile(img, "::/B.TXT"), "image!");
}

}  // namespace
}  // namespace ravex::platform::image
