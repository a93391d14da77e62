// Free space, the boot sector of A:, and the structures in emulated memory
// (list of lists, current-directory structures, upper-case table).
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <chrono>

#include "dos_fixture.h"
#include "platform/host/dos_tables.h"
#include "platform/host/free_space.h"

namespace ravex::platform::host {
namespace {

TEST(DosFreeSpace, GeometryFromTheHost) {
  // host is fragment size in bytes, total fragments and available fragments, in the order
  // f_frsize, f_blocks and f_bavail are passed below; the last three columns are the 7303h sectors
  // per cluster, available and total clusters.
  struct Case {
    HostGeometry host;
    FreeSpace f36;  // sectors/cluster, available, bytes/sector, total
    uint32_t spc7303, avail7303, total7303;
  } cases[] = {
      {{4096, 1000, 500}, {8, 500, 512, 1000}, 8, 500, 1000},
      {{2048, 5000, 1001}, {4, 1001, 512, 5000}, 4, 1001, 5000},
      {{1024, 10, 10}, {2, 10, 512, 10}, 2, 10, 10},
      {{256, 100, 40}, {1, 20, 512, 50}, 1, 20, 50},  // fragments below a sector
      // Too many clusters: bigger clusters keep the bytes right...
      {{4096, 200000, 100000}, {32, 25000, 512, 50000}, 8, 100000, 200000},
      // ...up to 64 sectors, then the counts are capped (about 2 GB).
      {{4096, 64u << 20, 32u << 20}, {64, 0xFFFF, 512, 0xFFFF}, 8, 32u << 20, 64u << 20},
      {{4096, uint64_t{1} << 40, uint64_t{1} << 39},
       {64, 0xFFFF, 512, 0xFFFF},
       8,
       0xFFFFFFFF,
       0xFFFFFFFF},
      {{4096, 0, 0}, {8, 0, 512, 0}, 8, 0, 0},
  };
  // For 4096-byte fragments and 200000 total, 8 sectors per cluster gives 200000 clusters and 16
  // gives 100000, both above 0xFFFF; 32 sectors gives 50000 total and 25000 available, which fit.
  for (const auto& c : cases) {
    const FreeSpace f = FreeSpaceFor36h(c.host);
    EXPECT_EQ(f.sectorsPerCluster, c.f36.sectorsPerCluster) << c.host.totalFragments;
    EXPECT_EQ(f.availableClusters, c.f36.availableClusters) << c.host.totalFragments;
    EXPECT_EQ(f.bytesPerSector, 512);
    EXPECT_EQ(f.totalClusters, c.f36.totalClusters) << c.host.totalFragments;
    // The extended call keeps the host's cluster size and 32-bit counts, capped at 0xFFFFFFFF only
    // in the 2^40 fragment case.
    const ExtFreeSpace e = FreeSpaceFor7303h(c.host);
    EXPECT_EQ(e.sectorsPerCluster, c.spc7303);
    EXPECT_EQ(e.bytesPerSector, 512u);
    EXPECT_EQ(e.availableClusters, c.avail7303);
    EXPECT_EQ(e.totalClusters, c.total7303);
  }
  const ExtFreeSpace e = FreeSpaceFor7303h({4096, 1000, 500});
  // With 4096-byte fragments, 500 available times 8 sectors is 4000 and 1000 times 8 is 8000; the
  // unit fields hold the raw fragment counts.
  EXPECT_EQ(e.availableSectors, 4000u);
  EXPECT_EQ(e.totalSectors, 8000u);
  EXPECT_EQ(e.availableUnits, 500u);
  EXPECT_EQ(e.totalUnits, 1000u);
}

TEST(DosFreeSpace, ThroughBothFunctions) {
  DosFixture fx{{{'C'}, {'D'}}};
  Dos& dos = fx.dos();
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(fx.Root('C').c_str(), &vfs), 0);
  // The expected values come from a statvfs of C:'s root; available clusters are only checked to
  // be positive because free space may change between the two reads.
  const FreeSpace want = FreeSpaceFor36h({vfs.f_frsize, vfs.f_blocks, vfs.f_bavail});
  for (const uint8_t drive : std::initializer_list<uint8_t>{0, 3, 4}) {  // default (C:), C:, D:
    FreeSpace f{};
    ASSERT_EQ(dos.GetFreeSpace(drive, f), 0) << int(drive);
    EXPECT_EQ(f.sectorsPerCluster, want.sectorsPerCluster);
    EXPECT_EQ(f.bytesPerSector, 512);
    EXPECT_EQ(f.totalClusters, want.totalClusters);
    EXPECT_GT(f.availableClusters, 0);
  }
  // 1 is A:, which is not mounted here; 5 and up are unmounted or past Z:, and in each case
  // sectorsPerCluster is overwritten with 0xFFFF although it was preset to 1.
  for (const uint8_t drive : std::initializer_list<uint8_t>{1, 5, 26, 27, 200}) {
    FreeSpace f{};
    f.sectorsPerCluster = 1;
    EXPECT_EQ(dos.GetFreeSpace(drive, f), kErrInvalidDrive) << int(drive);
    EXPECT_EQ(f.sectorsPerCluster, 0xFFFF);
  }
  ExtFreeSpace e{};
  ASSERT_EQ(dos.GetExtFreeSpace("C:\\", e), 0);
  EXPECT_EQ(e.bytesPerSector, 512u);
  // The extended cluster size is the fragment size in 512-byte sectors, never less than 1.
  EXPECT_EQ(e.sectorsPerCluster, std::max<uint32_t>(1, static_cast<uint32_t>(vfs.f_frsize / 512)));
  EXPECT_GT(e.totalClusters, 0u);
  EXPECT_EQ(dos.GetExtFreeSpace("q:\\", e), kErrInvalidDrive);
}

TEST(DosFreeSpace, ExtendedCallNeedsDos710) {
  struct Case {
    DosVersion v;
    uint16_t rc;
  } cases[] = {{{7, 10}, 0},
               {{8, 0}, 0},
               {{7, 0}, kErrInvalidFunction},
               {{6, 22}, kErrInvalidFunction},
               {{3, 30}, kErrInvalidFunction}};
  // Only the extended call depends on the version: 7.10 and later answer it, older ones get
  // kErrInvalidFunction, while function 36h works in each.
  for (const auto& c : cases) {
    DosFixture fx{{{'C'}}, c.v};
    ExtFreeSpace e{};
    EXPECT_EQ(fx.dos().GetExtFreeSpace("C:\\", e), c.rc) << int(c.v.major) << "." << int(c.v.minor);
    FreeSpace f{};
    EXPECT_EQ(fx.dos().GetFreeSpace(3, f), 0);
  }
}

TEST(DosBootSector, ReadAndWriteOfA) {
  DosFixture fx{{{'A'}, {'C'}}};
  Dos& dos = fx.dos();
  std::array<uint8_t, 512> sector{};
  sector.fill(0xEE);
  ASSERT_EQ(dos.AbsoluteRead(0, 0, sector), 0);
  EXPECT_EQ(sector, (std::array<uint8_t, 512>{}));  // no image: zeros
  // Written back as read: accepted, and nothing appears on the drive.
  ASSERT_EQ(dos.AbsoluteWrite(0, 0, sector), 0);
  EXPECT_TRUE(fs::is_empty(fx.Root('A')));
  std::string image(600, 'x');
  image[0] = '\xEB';
  image[511] = 'y';
  // The image is 600 bytes but only its first 512 make up the sector, so byte 511 is the last one
  // read; this mixed-case name is served as well as the lowercase bootsect.bin of the critical
  // tests.
  WriteHostFile(fx.Root('A') / "BootSect.bin", image);
  const fs::path imageFile = fx.Root('A') / "BootSect.bin";
  // The file time is put a day back so that a write of identical bytes, which must leave the file
  // alone, can be told from one that rewrites it.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(imageFile, old);
  ASSERT_EQ(dos.AbsoluteRead(0, 0, sector), 0);
  EXPECT_EQ(sector[0], 0xEB);
  EXPECT_EQ(sector[511], 'y');
  ASSERT_EQ(dos.AbsoluteWrite(0, 0, sector), 0);
  EXPECT_EQ(fs::last_write_time(imageFile), old) << "the same bytes again change nothing";
  sector[1] = 0x42;
  ASSERT_EQ(dos.AbsoluteWrite(0, 0, sector), 0);  // not protected: accepted
  const std::string written = ReadHostFile(fx.Root('A') / "BootSect.bin");
  EXPECT_EQ(written.substr(0, 2), "\xEB\x42");
  // Only sector 0 is offered; drive 1 (B:) is not mounted and 30 lies past Z:.
  EXPECT_EQ(dos.AbsoluteRead(0, 1, sector), kErrGeneralFailure);
  EXPECT_EQ(dos.AbsoluteRead(1, 0, sector), kErrInvalidDrive);
  EXPECT_EQ(dos.AbsoluteRead(30, 0, sector), kErrInvalidDrive);

  // Without an A: mount there is no boot sector to read or write.
  DosFixture noFloppy{{{'C'}}};
  EXPECT_EQ(noFloppy.dos().AbsoluteRead(0, 0, sector), kErrInvalidDrive);
  EXPECT_EQ(noFloppy.dos().AbsoluteWrite(0, 0, sector), kErrInvalidDrive);
}

// The drive enumeration of the program, over the emulated memory.
std::string ListDrives(const Memory& m, FarPtr lol, DosVersion v) {
  // Versions 3.0 to 3.09 keep the last drive at offset 0x10 or 0x1B and the CDS pointer at 0x17,
  // later ones at 0x21 and 0x16; CDS entries are 81 bytes before DOS 4 and 88 from DOS 4 on.
  const uint32_t base = lol.Linear();
  const bool v30 = v.major == 3 && v.minor < 10;
  int last = v30 ? std::max(m.Byte(base + 0x10), m.Byte(base + 0x1B)) : m.Byte(base + 0x21);
  if (last < 5) last = 5;
  // A last-drive value past 26 makes the enumeration give up with an empty list.
  if (last > 26) return "";
  const FarPtr cds = m.Far(base + (v30 ? 0x17 : 0x16));
  const uint32_t size = v.major >= 4 ? 88 : 81;
  std::string out;
  // The scan starts at C:, and a drive counts as present when any of the top four bits of its
  // flags word at 0x43 is set; with last at 26 it reaches Z: at j = 25.
  for (int j = 2; j < last; ++j) {
    const uint32_t entry = cds.Linear() + static_cast<uint32_t>(j) * size;
    if (m.Word(entry + 0x43) & 0xF000) out.push_back(static_cast<char>('A' + j));
  }
  return out;
}

TEST(DosMemoryTables, ListOfListsShowsTheMountedDrives) {
  for (DosVersion v : {DosVersion{7, 10}, DosVersion{6, 22}, DosVersion{4, 0}, DosVersion{3, 30},
                       DosVersion{3, 10}, DosVersion{3, 0}}) {
    // D: is write-protected and F: not ready, yet both must be listed; A: never is because the
    // scan skips the floppies.
    DosFixture fx{{{'A'}, {'C'}, {'D', true}, {'F', false, true}, {'Z'}}, v};
    const Memory& m = fx.memory();
    const FarPtr lol = fx.dos().ListOfLists();
    EXPECT_EQ(ListDrives(m, lol, v), "CDFZ") << int(v.major) << "." << int(v.minor);
    const FarPtr cds = m.Far(lol.Linear() + (v.major == 3 && v.minor == 0 ? 0x17 : 0x16));
    const uint32_t size = v.major >= 4 ? 88 : 81;
    const uint32_t d = cds.Linear() + 3 * size;
    EXPECT_EQ(std::string({char(m.Byte(d)), char(m.Byte(d + 1)), char(m.Byte(d + 2))}), "D:\\");
    EXPECT_EQ(m.Byte(d + 3), 0);
    EXPECT_EQ(m.Word(cds.Linear() + 1 * size + 0x43), 0);  // B: is not in use
    // Mounted A: carries 0x4000 in its flags word while unmounted B: has zero, so the flags tell
    // them apart even though ListDrives skips both.
    EXPECT_EQ(m.Word(cds.Linear() + 0 * size + 0x43), 0x4000);
  }
}

TEST(DosMemoryTables, UpcaseTable) {
  DosFixture fx;
  const auto addr = fx.dos().UpcaseTable();
  ASSERT_TRUE(addr.has_value());
  const Memory& m = fx.memory();
  const uint32_t t = addr->Linear();
  // The table is a length word of 128 followed by the upper-case values for bytes 0x80 to 0xFF, so
  // byte c sits at offset 2 + c - 0x80.
  ASSERT_EQ(m.Word(t), 128);
  auto upper = [&](int c) { return m.Byte(t + 2 + static_cast<uint32_t>(c - 0x80)); };
  for (int c = 0xA0; c <= 0xAF; ++c) EXPECT_EQ(upper(c), c - 0x20) << c;  // а..п
  for (int c = 0xE0; c <= 0xEF; ++c) EXPECT_EQ(upper(c), c - 0x50) << c;  // р..я
  EXPECT_EQ(upper(0xF1), 0xF0);                                           // ё
  // The other sampled bytes map to themselves.
  for (int c : {0x80, 0x8F, 0x9F, 0xB0, 0xDF, 0xF0, 0xF8, 0xFF}) EXPECT_EQ(upper(c), c) << c;

  // Versions before 3.30 offer no upper-case table, while 3.30 does.
  for (DosVersion v : {DosVersion{3, 20}, DosVersion{3, 0}}) {
    DosFixture old{{{'C'}}, v};
    EXPECT_FALSE(old.dos().UpcaseTable().has_value());
  }
  DosFixture dos33{{{'C'}}, {3, 30}};
  EXPECT_TRUE(dos33.dos().UpcaseTable().has_value());
}

TEST(DosMachineFacts, VersionDrivesAndProbes) {
  DosFixture fx{{{'A'}, {'C'}}, {6, 22}, 'A'};
  Dos& dos = fx.dos();
  EXPECT_EQ(dos.Version().major, 6);
  EXPECT_EQ(dos.Version().minor, 22);
  // BootDrive counts from one, so 1 is the A: given as boot drive, while CurrentDrive counts from
  // zero and 2 is C:.
  EXPECT_EQ(dos.BootDrive(), 1);
  EXPECT_EQ(dos.CurrentDrive(), 2);
  EXPECT_EQ(dos.DesqviewProbe(), 0xFF);
  dos.SetBreakChecking(true);
  EXPECT_TRUE(dos.BreakChecking());
  dos.SetBreakChecking(false);
  EXPECT_FALSE(dos.BreakChecking());
}

}  // namespace
}  // namespace ravex::platform::host
