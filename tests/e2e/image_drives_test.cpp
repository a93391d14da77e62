// The checker and the cure module on disk images: tables made and brought up
// to date on a FAT16 volume, and a restoration from a write-protected boot
// floppy image rebuilding a program on a hard-disk image, including one whose
// tail a stealth virus pushed into the slack of its last cluster.  After each
// run fsck.fat finds the images clean and mtools reads what the programs
// meant.
#include <fstream>

#include "platform/image_fixture.h"
#include "restoration_fixture.h"

namespace ravex::testing {
namespace {

namespace fs = std::filesystem;
using platform::image::ExpectClean;
using platform::image::GetFile;
using platform::image::MakeImage;
using platform::image::MustRun;
using platform::image::PutFile;
using platform::image::Quote;

TransferBytes Program(uint8_t seed, std::size_t length) {
  TransferBytes b(length);
  b[0] = 0xE9;
  b[1] = 0x20;
  b[2] = 0x00;
  uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 3; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<uint8_t>(x >> 16);
  }
  return b;
}

std::string Text(const TransferBytes& b) {
  return std::string(b.begin(), b.end());
}

// A run of both binaries on images, with the same drives for each.
class ImageDisks {
 public:
  ImageDisks() : scratch_(run_.root() / "scratch") { fs::create_directories(scratch_); }

  fs::path Image(const std::string& name, const platform::image::ImageKind& kind) {
    const fs::path p = run_.root() / name;
    MakeImage(p, kind);
    return p;
  }
  void Put(const fs::path& img, const std::string& name, const TransferBytes& b) {
    PutFile(img, "::/" + name, Text(b), scratch_);
  }
  void Drives(const std::string& value) { run_.Env("RAVEX_DRIVES", value); }
  HeadlessRun& run() { return run_; }

  RunResult Check(std::vector<std::string> args = {"C:"}) {
    run_.Keys("");
    return run_.Run(RAVEXCHK_PATH, args);
  }
  RunResult Cure(const std::string& keys, std::vector<std::string> args = {"/C", "C:"}) {
    run_.Keys(keys);
    return run_.Run(RAVEXCM_PATH, args);
  }

  // The table's records as "NAME length", read through an image drive.
  std::vector<std::string> TableRecords(const fs::path& img) {
    platform::testing::TestMachineOptions options;
    options.drives = {{'C', img.string(), false}};
    platform::testing::TestMachine tm(options);
    support::Runtime rt(tm.machine());
    tables::TableContext ctx;
    if (tables::OpenTable(rt, "C:\\RAVEXE-C.\xB0\xB0\xB0", ctx) != 0) return {"no table"};
    std::vector<std::string> out;
    tables::RestoreInfoPtr info;
    while (tables::ReadTableRecord(rt, ctx, info) == 0) {
      out.push_back(std::string(info->name) + " " + std::to_string(info->fileLength));
    }
    tables::CloseTable(rt, ctx);
    return out;
  }

 private:
  HeadlessRun run_;
  fs::path scratch_;
};

TEST(ImageDrives, TablesAreMadeAndUpdatedOnAFat16Image) {
  ImageDisks disks;
  const fs::path c = disks.Image("hdd.img", platform::image::kFat16);
  MustRun("mmd -i " + Quote(c.string()) + " ::/DOS");
  disks.Put(c, "A.COM", Program(1, 600));
  disks.Put(c, "DOS/EDIT.COM", Program(3, 5000));
  disks.Put(c, "README.TXT", Program(4, 50));
  disks.Drives("C=" + c.string());

  RunResult r = disks.Check();
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("C: 3 files listed afresh")) << r.out;
  r = disks.Cure("");
  ASSERT_EQ(0, r.status) << r.err;
  ExpectClean(c);
  EXPECT_EQ((std::vector<std::string>{"C:\\A.COM 600", "C:\\DOS\\EDIT.COM 5000"}),
            disks.TableRecords(c));

  MustRun("mdel -i " + Quote(c.string()) + " ::/A.COM");
  disks.Put(c, "E.COM", Program(5, 3000));
  disks.Put(c, "DOS/EDIT.COM", Program(9, 5100));
  r = disks.Check();
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("1 added, 1 deleted, 1 changed")) << r.out;
  r = disks.Cure("");
  ASSERT_EQ(0, r.status) << r.err;
  ExpectClean(c);
  EXPECT_EQ((std::vector<std::string>{"C:\\DOS\\EDIT.COM 5100", "C:\\E.COM 3000"}),
            disks.TableRecords(c));
  // The programs' own files are there for mtools too, and nothing else changed.
  const auto listing = platform::image::RunCommand("mdir -a -i " + Quote(c.string()) + " ::/");
  EXPECT_NE(std::string::npos, listing.output.find("RAVEXE-C")) << listing.output;
  EXPECT_NE(std::string::npos, listing.output.find("RAVEXT-C")) << listing.output;
  EXPECT_EQ(Text(Program(5, 3000)), GetFile(c, "::/E.COM"));
}

// The restoration: A: is a write-protected 1.44 MB floppy image whose sector
// 0 is the boot sector the program checks; C: a partition of a hard-disk image.
class ImageRestoration : public ::testing::Test {
 protected:
  void SetUp() override {
    floppy = disks.Image("boot.img", platform::image::k1440K);
    disks.Put(floppy, "RAVEXCM.EXE", TransferBytes{'M', 'Z'});
    hdd = disks.Image("hdd.img", platform::image::kFat16);  // 2048-byte clusters
    disks.Drives("A=" + floppy.string() + ",ro;C=" + hdd.string());
    disks.run().Env("RAVEX_BOOT_DRIVE", "A");
    disks.run().Env("RAVEX_PROGRAM_PATH", "A:\\RAVEXCM.EXE");
  }

  void TakeIntoTable() {
    ASSERT_EQ(0, disks.Check().status);
    ASSERT_EQ(0, disks.Cure("").status);
  }

  std::string FloppyBytes() const {
    std::ifstream in(floppy, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ImageDisks disks;
  fs::path floppy, hdd;
};

TEST_F(ImageRestoration, AnInfectedProgramIsRebuiltFromTheBootFloppy) {
  const TransferBytes clean = Program(7, 900);
  disks.Put(hdd, "A.COM", clean);
  TakeIntoTable();
  // A COM virus: its body appended, a jump to it over the first three bytes.
  TransferBytes infected = clean;
  infected[0] = 0xE9;
  infected[1] = static_cast<uint8_t>((900 - 3) & 0xFF);
  infected[2] = static_cast<uint8_t>((900 - 3) >> 8);
  infected.insert(infected.end(), 200, 0x90);
  infected.insert(infected.end(), clean.begin(), clean.begin() + 3);
  disks.Put(hdd, "A.COM", infected);
  ASSERT_EQ(0, disks.Check({"--cure", "C:"}).status);
  const std::string floppyBefore = FloppyBytes();

  const RunResult r = disks.Cure("Gray+ Enter Right Enter Enter Enter Enter Enter", {"/R", "/C"});
  EXPECT_EQ(0, r.status) << r.err << r.screen;
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextAllRestored)) << r.screen;
  EXPECT_EQ(Text(clean), GetFile(hdd, "::/A.COM"));
  EXPECT_EQ(floppyBefore, FloppyBytes());  // the write test changed nothing
  ExpectClean(hdd);
  ExpectClean(floppy);
}

TEST_F(ImageRestoration, ATailPushedIntoTheSlackIsRebuiltFromThere) {
  const TransferBytes clean = Program(11, 1500);
  disks.Put(hdd, "S.COM", clean);
  TakeIntoTable();
  {
    // A stealth virus puts itself in front and keeps the clean length in
    // the directory entry: the program's last 300 bytes now lie in the slack
    // of the file's last cluster, and nowhere else.
    TransferBytes body(300, 0xCC);
    body[0] = 0xEB;
    body.insert(body.end(), clean.begin(), clean.end());
    platform::testing::TestMachineOptions options;
    options.drives = {{'C', hdd.string(), false}};
    platform::testing::TestMachine tm(options);
    platform::Dos& dos = tm.machine().dos();
    int16_t h = -1;
    ASSERT_EQ(0, dos.Open("C:\\S.COM", platform::kAccessReadWrite, h));
    uint16_t time = 0, date = 0;
    ASSERT_EQ(0, dos.GetFileTime(h, time, date));
    uint32_t done = 0, pos = 0;
    ASSERT_EQ(0, dos.Write(h, body.data(), static_cast<uint32_t>(body.size()), done));
    ASSERT_EQ(0, dos.Seek(h, 1500, platform::kSeekSet, pos));
    ASSERT_EQ(0, dos.Write(h, nullptr, 0, done));
    ASSERT_EQ(0, dos.SetFileTime(h, time, date));
    ASSERT_EQ(0, dos.Close(h));
  }
  const std::string visible = GetFile(hdd, "::/S.COM");
  ASSERT_EQ(1500u, visible.size());
  ASSERT_EQ(std::string::npos, visible.find(Text(clean).substr(1200)));
  ASSERT_EQ(0, disks.Check({"--cure", "C:"}).status);

  const RunResult r = disks.Cure("Gray+ Enter Right Enter Enter Enter Enter Enter", {"/R", "/C"});
  EXPECT_EQ(0, r.status) << r.err << r.screen;
  EXPECT_EQ(Text(clean), GetFile(hdd, "::/S.COM"));
  ExpectClean(hdd);
}

}  // namespace
}  // namespace ravex::testing
