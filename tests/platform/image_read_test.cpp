// Image drives read: the volume found from the image's contents, files,
// names, attributes, dates and free space as mtools put them there, and the
// real sectors through INT 25h.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "image_fixture.h"
#include "platform/host/file_identity.h"
#include "platform/image/image_store.h"
#include "platform/image/volume_layout.h"

namespace ravex::platform::image {
namespace {

// Gives the same bytes for the same seed. The i/251 term breaks the 256-byte period of i*31, so a
// sector read from 512 bytes away would not compare equal.
std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
  return s;
}

// Free bytes as mdir counts them.
uint64_t MtoolsFreeBytes(const fs::path& image, const std::string& drive = "::") {
  // Takes the line holding the last "bytes free" and keeps only its digits, dropping any
  // separators; no digits gives 0.
  const CommandResult r = RunCommand("mdir -i " + Quote(image.string()) + " " + drive);
  const auto at = r.output.rfind("bytes free");
  std::string digits;
  for (std::size_t i = r.output.rfind('\n', at) + 1; i < at; ++i)
    if (r.output[i] >= '0' && r.output[i] <= '9') digits += r.output[i];
  return digits.empty() ? 0 : std::stoull(digits);
}

// 70000 bytes span many clusters on every kind, and the lookups check case folding and . and ..
// inside paths.
TEST(ImageRead, EveryKindOfVolumeShowsItsFilesAndFreeSpace) {
  for (const ImageKind& kind : {k360K, k1440K, kFat16, kFat32}) {
    SCOPED_TRACE(kind.name);
    TempDir dir;
    const fs::path img = dir.path() / "disk.img";
    MakeImage(img, kind);
    MustRun("mmd -i " + Quote(img.string()) + " ::/SUB ::/SUB/DEEP");
    const std::string big = Pattern(70000, 1);
    PutFile(img, "::/BIG.BIN", big, dir.path());
    PutFile(img, "::/SUB/DEEP/LEAF.TXT", "leaf", dir.path());
    PutFile(img, "::/Long File Name.txt", "long", dir.path());
    ImageDosFixture fx({{'A', img.string()}});
    EXPECT_EQ(fx.Get("A:\\BIG.BIN"), big);
    EXPECT_EQ(fx.Get("a:\\sub\\deep\\leaf.txt"), "leaf");
    EXPECT_EQ(fx.Get("A:\\SUB\\..\\SUB\\.\\DEEP\\LEAF.TXT"), "leaf");
    // The long name has its short name only.
    EXPECT_EQ(fx.Get("A:\\LONGFI~1.TXT"), "long");
    uint16_t rc = 0;
    // The long name itself is not found, and a missing directory on the way gives path-not-found
    // instead.
    fx.Get("A:\\Long File Name.txt", &rc);
    EXPECT_EQ(rc, kErrFileNotFound);
    fx.Get("A:\\NOPE\\LEAF.TXT", &rc);
    EXPECT_EQ(rc, kErrPathNotFound);

    ExtFreeSpace e;
    ASSERT_EQ(fx.dos().GetExtFreeSpace("A:\\", e), 0);
    // The extended call reports the clusters unchanged, so its free bytes match mdir exactly.
    EXPECT_EQ(uint64_t{e.availableClusters} * e.sectorsPerCluster * e.bytesPerSector,
              MtoolsFreeBytes(img));
    // Function 36h makes clusters bigger to fit its 16-bit counts: a cluster
    // of the real ones may be lost in the halving.
    FreeSpace f;
    // Function 36h counts drives from 1, so 1 is A: here.
    ASSERT_EQ(fx.dos().GetFreeSpace(1, f), 0);
    const uint64_t free36 = uint64_t{f.availableClusters} * f.sectorsPerCluster * f.bytesPerSector;
    EXPECT_LE(free36, MtoolsFreeBytes(img));
    // So the real free bytes lie between free36 and free36 plus one of the enlarged clusters.
    EXPECT_GE(free36 + uint64_t{f.sectorsPerCluster} * f.bytesPerSector, MtoolsFreeBytes(img));
    EXPECT_TRUE(fx.reports.empty());
  }
}

TEST(ImageRead, EveryStandardFloppySize) {
  // fatBits 0 lets mkfs.fat choose the FAT size for each standard floppy.
  for (int kilobytes : {160, 180, 320, 360, 720, 1200, 1440, 2880}) {
    SCOPED_TRACE(kilobytes);
    TempDir dir;
    const fs::path img = dir.path() / "floppy.img";
    MakeImage(img, {"floppy", kilobytes, 0});
    const std::string data = Pattern(20000, kilobytes);
    PutFile(img, "::/DATA.BIN", data, dir.path());
    ImageDosFixture fx({{'A', img.string()}});
    EXPECT_EQ(fx.Get("A:\\DATA.BIN"), data);
    ExtFreeSpace e;
    ASSERT_EQ(fx.dos().GetExtFreeSpace("A:\\", e), 0);
    // The totals cover the cluster area only, so they fall short of the image's kilobytes*2
    // sectors.
    EXPECT_EQ(e.totalSectors + 0u, e.totalClusters * e.sectorsPerCluster);
    EXPECT_LT(e.totalSectors, kilobytes * 2u);
    EXPECT_EQ(uint64_t{e.availableClusters} * e.sectorsPerCluster * 512, MtoolsFreeBytes(img));
    // Every sector of the volume can be read, and nothing past it.
    std::array<uint8_t, 512> boot{};
    ASSERT_EQ(fx.dos().AbsoluteRead(0, 0, boot), 0);
    // Bytes 19 and 20 of the boot sector hold the volume's 16-bit sector count; the last sector
    // reads and the one after it fails.
    const uint32_t sectors = boot[19] | boot[20] << 8;
    EXPECT_LE(sectors, kilobytes * 2u);
    std::array<uint8_t, 512> last{};
    EXPECT_EQ(fx.dos().AbsoluteRead(0, sectors - 1, last), 0);
    EXPECT_EQ(fx.dos().AbsoluteRead(0, sectors, last), kErrGeneralFailure);
  }
}

TEST(ImageRead, FindShowsStoredNamesAttributesAndDates) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k1440K);
  const fs::path host = dir.path() / "stamp.txt";
  host::WriteHostFile(host, "12345");
  MustRun("touch -d '1994-05-06 07:08:10' " + Quote(host.string()));
  // mcopy -m keeps the host file's modification time, which the date and time checks below depend
  // on.
  MustRun("mcopy -m -i " + Quote(img.string()) + " " + Quote(host.string()) + " ::/STAMP.TXT");
  MustRun("mmd -i " + Quote(img.string()) + " ::/DIR");
  PutFile(img, "::/HID.SYS", "h", dir.path());
  PutFile(img, "::/RO.COM", "r", dir.path());
  MustRun("mattrib -i " + Quote(img.string()) + " +h +s ::/HID.SYS");
  MustRun("mattrib -i " + Quote(img.string()) + " +r -a ::/RO.COM");
  MustRun("mlabel -i " + Quote(img.string()) + " ::RAVEXDISK");
  ImageDosFixture fx({{'A', img.string()}});

  auto names = [](const std::vector<FindData>& v) {
    std::string s;
    for (const auto& f : v) s += f.name + " ";
    return s;
  };
  // Mask 0 lists normal files only, in the order their entries were created; hidden, system,
  // directory and label entries stay out.
  EXPECT_EQ(names(fx.List("A:\\*.*", 0)), "STAMP.TXT RO.COM ");
  EXPECT_EQ(names(fx.List("A:\\*.*", kAttrHidden | kAttrSystem | kAttrDirectory)),
            "STAMP.TXT DIR HID.SYS RO.COM ");
  EXPECT_EQ(names(fx.List("A:\\*.COM", 0)), "RO.COM ");
  EXPECT_EQ(names(fx.List("A:\\DIR\\*.*", kAttrDirectory)), ". .. ");
  // The label matches only with the volume bit, and it shows without a dot.
  EXPECT_EQ(names(fx.List("A:\\*.*", kAttrVolume)), "RAVEXDISK ");

  const auto stamp = fx.List("A:\\STAMP.TXT", 0);
  ASSERT_EQ(stamp.size(), 1u);
  EXPECT_EQ(stamp[0].size, 5u);
  EXPECT_EQ(stamp[0].date, PackDosDate(1994, 5, 6));
  EXPECT_EQ(stamp[0].time, PackDosTime(7, 8, 10));
  // mcopy leaves the archive bit set, and HID.SYS keeps it beside +h +s.
  EXPECT_EQ(stamp[0].attr, kAttrArchive);
  int16_t h = -1;
  ASSERT_EQ(fx.dos().Open("A:\\STAMP.TXT", kAccessRead, h), 0);
  uint16_t t = 0, d = 0;
  ASSERT_EQ(fx.dos().GetFileTime(h, t, d), 0);
  EXPECT_EQ(d, PackDosDate(1994, 5, 6));
  uint32_t pos = 0;
  // Two bytes before the end of the 5-byte file is position 3, so a read of 8 returns only "45".
  ASSERT_EQ(fx.dos().Seek(h, -2, kSeekEnd, pos), 0);
  EXPECT_EQ(pos, 3u);
  char buf[8];
  uint32_t done = 0;
  ASSERT_EQ(fx.dos().Read(h, buf, 8, done), 0);
  EXPECT_EQ(std::string(buf, done), "45");
  EXPECT_EQ(fx.dos().Close(h), 0);

  uint8_t attr = 0;
  ASSERT_EQ(fx.dos().GetAttributes("A:\\HID.SYS", attr), 0);
  EXPECT_EQ(attr, kAttrHidden | kAttrSystem | kAttrArchive);
  ASSERT_EQ(fx.dos().GetAttributes("A:\\RO.COM", attr), 0);
  EXPECT_EQ(attr, kAttrReadOnly);
  // Read-only files refuse write access and a directory cannot be opened as a file, both with
  // access denied.
  EXPECT_EQ(fx.dos().Open("A:\\RO.COM", kAccessReadWrite, h), kErrAccessDenied);
  EXPECT_EQ(fx.dos().Open("A:\\DIR", kAccessRead, h), kErrAccessDenied);
}

TEST(ImageRead, AbsoluteSectorsAreTheVolumesOwn) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k1440K);
  std::ifstream in(img, std::ios::binary);
  std::string raw(1024, '\0');
  in.read(raw.data(), 1024);
  ImageDosFixture fx({{'A', img.string()}});
  std::array<uint8_t, 512> s{};
  ASSERT_EQ(fx.dos().AbsoluteRead(0, 0, s), 0);
  EXPECT_EQ(std::string(s.begin(), s.end()), raw.substr(0, 512));
  ASSERT_EQ(fx.dos().AbsoluteRead(0, 1, s), 0);
  EXPECT_EQ(std::string(s.begin(), s.end()), raw.substr(512, 512));
  // A 1.44 MB image has 1440*2 = 2880 sectors, so 2880 is the first sector past the volume.
  EXPECT_EQ(fx.dos().AbsoluteRead(0, 2880, s), kErrGeneralFailure);
}

// An MBR with two FAT partitions made by mkfs.fat at their offsets.
fs::path MakePartitioned(const fs::path& dir) {
  const fs::path img = dir / "hdd.img";
  // Two partitions of 16*2048 = 32768 sectors each, the first at sector 2048 and the second at
  // 34816, straight after it.
  constexpr uint32_t kFirst = 2048, kSize = 16 * 2048, kSecond = kFirst + kSize;
  {
    std::ofstream out(img, std::ios::binary);
    std::vector<char> mbr(512, 0);
    mbr[0] = static_cast<char>(0xFA);  // code, not a jump: no boot sector here
    auto entry = [&](int i, uint8_t type, uint32_t start, uint32_t count) {
      // Each 16-byte entry of the table at 446 holds the type at 4, the little-endian first sector
      // at 8 and the sector count at 12.
      char* e = &mbr[446 + 16 * i];
      e[4] = static_cast<char>(type);
      for (int b = 0; b < 4; ++b) {
        e[8 + b] = static_cast<char>(start >> (8 * b));
        e[12 + b] = static_cast<char>(count >> (8 * b));
      }
    };
    entry(0, 0x06, kFirst, kSize);
    entry(1, 0x06, kSecond, kSize);
    mbr[510] = 0x55;
    mbr[511] = static_cast<char>(0xAA);
    out.write(mbr.data(), 512);
  }
  // The file must reach the second partition's end before mkfs.fat formats inside it.
  fs::resize_file(img, uint64_t{kSecond + kSize} * 512);
  // --offset is in sectors and the size in kilobytes, so kSize/2 fills each partition.
  for (uint32_t start : {kFirst, kSecond})
    MustRun("mkfs.fat -F 16 --offset " + std::to_string(start) + " " + Quote(img.string()) + " " +
            std::to_string(kSize / 2));
  return img;
}

TEST(ImageRead, PartitionsOfAHardDiskImage) {
  TempDir dir;
  const fs::path img = MakePartitioned(dir.path());
  // mtools' @@ takes a byte offset: 1M is 2048 sectors of 512, and (2048+32768)*512 reaches the
  // second partition.
  PutFile(img.string() + "@@1M", "::/ONE.TXT", "first", dir.path());
  PutFile(img.string() + "@@" + std::to_string((2048 + 16 * 2048) * 512), "::/TWO.TXT", "second",
          dir.path());
  // A bare image path mounts the first partition and @2 picks the second. @3 names an empty entry
  // and @7 lies outside the four table entries, so F: and G: fail.
  ImageDosFixture fx({{'D', img.string()},
                      {'E', img.string() + "@2"},
                      {'F', img.string() + "@3"},
                      {'G', img.string() + "@7"}});
  EXPECT_EQ(fx.Get("D:\\ONE.TXT"), "first");
  EXPECT_EQ(fx.Get("E:\\TWO.TXT"), "second");
  uint16_t rc = 0;
  fx.Get("F:\\ONE.TXT", &rc);
  EXPECT_EQ(rc, kErrFail);  // not ready, and the default handler fails
  fx.Get("G:\\ONE.TXT", &rc);
  EXPECT_EQ(rc, kErrFail);
  // F:'s report comes first and G:'s second.
  ASSERT_EQ(fx.reports.size(), 2u) << ::testing::PrintToString(fx.reports);
  EXPECT_NE(fx.reports[0].find("not a FAT partition"), std::string::npos) << fx.reports[0];
  EXPECT_NE(fx.reports[1].find("@1 to @4"), std::string::npos) << fx.reports[1];
}

TEST(ImageRead, ABusyImageIsANotReadyDriveWithAReason) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k360K);
  PutFile(img, "::/A.TXT", "a", dir.path());
  const int fd = ::open(img.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // an emulator has it
  ImageDosFixture fx({{'A', img.string()}});
  std::vector<uint8_t> codes;
  // Each access to the busy drive asks the handler with code not-ready for drive 0, which is A:,
  // while the reason is reported only once.
  fx.dos().SetCriticalErrorHandler([&](uint8_t code, uint8_t, uint8_t drive) {
    codes.push_back(code);
    EXPECT_EQ(drive, 0);
    return CriticalAnswer::kFail;
  });
  uint16_t rc = 0;
  fx.Get("A:\\A.TXT", &rc);
  EXPECT_EQ(rc, kErrFail);
  fx.Get("A:\\A.TXT", &rc);
  EXPECT_EQ(codes, (std::vector<uint8_t>{kCritNotReady, kCritNotReady}));
  ASSERT_EQ(fx.reports.size(), 1u);  // said once
  EXPECT_EQ(fx.reports[0],
            "drive A: (" + img.string() + "): the image is in use by another program");
  // Once the other program lets go, a retry finds the drive, and holds it.
  ::close(fd);
  // Closing releases the lock, so the next access mounts the drive. The shared lock that then
  // fails shows that the drive now holds a lock of its own.
  EXPECT_EQ(fx.Get("A:\\A.TXT"), "a");
  const int again = ::open(img.c_str(), O_RDONLY);
  EXPECT_NE(::flock(again, LOCK_SH | LOCK_NB), 0);
  ::close(again);
}

// An emulator that takes record locks (QEMU does) keeps a writable drive out
// too, whether it reads or writes the image.
TEST(ImageRead, RecordLocksOfAnotherProgramCountToo) {
  TempDir dir;
  const fs::path img = dir.path() / "f.img";
  MakeImage(img, k360K);
  PutFile(img, "::/A.TXT", "a", dir.path());
  // F_OFD_SETLK locks belong to the open file description rather than the process, so this lock
  // stands apart from the drive's own descriptors within the same test process.
  for (const short lock : std::initializer_list<short>{F_RDLCK, F_WRLCK}) {
    SCOPED_TRACE(lock == F_RDLCK ? "shared" : "exclusive");
    const int fd = ::open(img.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock record {};
    record.l_type = lock;
    record.l_whence = SEEK_SET;
    record.l_start = 100;  // where QEMU puts its lock bytes
    record.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &record), 0);
    ImageDosFixture fx({{'A', img.string()}});
    uint16_t rc = 0;
    fx.Get("A:\\A.TXT", &rc);
    EXPECT_EQ(rc, kErrFail);
    ASSERT_EQ(fx.reports.size(), 1u);
    EXPECT_NE(fx.reports[0].find("in use by another program"), std::string::npos);
    ::close(fd);
  }
}

// A program that watches files from one run to the next (the checker) keeps
// the host's identity of the host drives' files when images are mounted
// beside them, by name and as a listing meets them.  An image drive's files
// have none: a FAT entry holds no inode and no change time, and the image
// can be rewritten with the entry's date kept, so they are always read.
TEST(ImageRead, OnlyHostDrivesTellTheHostIdentityOfTheirFiles) {
  TempDir dir;
  const fs::path img = dir.path() / "disk.img";
  MakeImage(img, k1440K);
  PutFile(img, "::/A.COM", "image", dir.path());
  ImageDosFixture fx({{'A', img.string()}});
  ASSERT_EQ(fx.Put("C:\\X.COM", "host!!"), 0);

  // On the host drive, asking by name and asking from a find agree. Once FindNext runs past the
  // last match, IdentifyFound gives the same no-more-files code.
  host::FileIdentity byName, found;
  ASSERT_EQ(host::IdentifyFile(fx.dos(), "C:\\X.COM", byName), 0);
  EXPECT_TRUE(byName.Known());
  EXPECT_EQ(byName.size, 6u);
  FindState st;
  FindData f;
  ASSERT_EQ(fx.dos().FindFirst("C:\\X.COM", 0, st, f), 0);
  ASSERT_EQ(host::IdentifyFound(fx.dos(), st, found), 0);
  EXPECT_EQ(found, byName);
  EXPECT_EQ(fx.dos().FindNext(st, f), kErrNoMoreFiles);
  EXPECT_EQ(host::IdentifyFound(fx.dos(), st, found), kErrNoMoreFiles);

  // An image drive refuses both calls with invalid function and leaves the identity unknown.
  EXPECT_EQ(host::IdentifyFile(fx.dos(), "A:\\A.COM", byName), kErrInvalidFunction);
  EXPECT_FALSE(byName.Known());
  ASSERT_EQ(fx.dos().FindFirst("A:\\A.COM", 0, st, f), 0);
  EXPECT_EQ(host::IdentifyFound(fx.dos(), st, found), kErrInvalidFunction);
  EXPECT_FALSE(found.Known());
}

}  // namespace
}  // namespace ravex::platform::image
