// Confinement that does not depend on timing: the steps beneath a drive's
// root refuse links, a walk keeps acting on the directories it walked even
// when their names are swapped for links afterwards, links are judged by
// where they lead, and a create never writes through a hard link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "dos_fixture.h"
#include "platform/host/dir_cache.h"
#include "platform/host/dos_tables.h"
#include "platform/host/path_map.h"

namespace ravex::platform::host {
namespace {

// C: is outside/drive, mounted through the link outside/mnt; the rest of
// outside is what no step may reach.
class DosConfinement : public BothStepMethods {
 protected:
  DosConfinement() {
    drive_ = outside_.path() / "drive";
    fs::create_directories(drive_ / "real");
    fs::create_directory_symlink(drive_, outside_.path() / "mnt");
    WriteHostFile(drive_ / "real" / "data.txt", "inside");
    WriteHostFile(outside_.path() / "secret.txt", "secret");
    WriteHostFile(outside_.path() / "outdir" / "x.txt", "outside");
    ::chmod((outside_.path() / "secret.txt").c_str(), 0600);
    HostDosConfig cfg;
    cfg.drives = {{'C', (outside_.path() / "mnt").string(), false}};
    dos_ = MakeHostDos(memory_, cfg);
  }

  std::optional<std::string> Get(std::string_view path) {
    int16_t h = -1;
    if (dos_->Open(path, kAccessRead, h)) return std::nullopt;
    std::string out(4096, '\0');
    uint32_t done = 0;
    dos_->Read(h, out.data(), 4096, done);
    dos_->Close(h);
    out.resize(done);
    return out;
  }

  uint16_t Put(std::string_view path, std::string_view content) {
    int16_t h = -1;
    if (const uint16_t rc = dos_->Create(path, kAttrArchive, h)) return rc;
    uint32_t done = 0;
    dos_->Write(h, content.data(), static_cast<uint32_t>(content.size()), done);
    return dos_->Close(h);
  }

  void ExpectOutsideUntouched() {
    EXPECT_EQ(ReadHostFile(outside_.path() / "secret.txt"), "secret");
    EXPECT_EQ(fs::status(outside_.path() / "secret.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadHostFile(outside_.path() / "outdir" / "x.txt"), "outside");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside_.path() / "outdir"), {}), 1);
  }

  TempDir outside_;
  fs::path drive_;
  Memory memory_;
  std::unique_ptr<Dos> dos_;
};

TEST_P(DosConfinement, StepsTakeOneRealEntryAndNeverALink) {
  fs::create_symlink(drive_ / "real", drive_ / "dir-link");
  fs::create_symlink(drive_ / "real" / "data.txt", drive_ / "file-link");
  const int root = ::open(drive_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root, 0);
  const HostFd owner(root);
  const int dir = OpenDirStep(root, "real");
  EXPECT_GE(dir, 0);
  if (dir >= 0) ::close(dir);
  for (const char* name : {"dir-link", "..", ".", "", "real/..", "real/data.txt", "none"}) {
    const int fd = OpenDirStep(root, name);
    EXPECT_LT(fd, 0) << name;
    if (fd >= 0) ::close(fd);
  }
  for (const char* name : {"file-link", "dir-link", "../secret.txt"}) {
    const int fd = OpenFileStep(root, name, O_RDONLY);
    EXPECT_LT(fd, 0) << name;
    if (fd >= 0) ::close(fd);
  }
  // A new entry is never made through a link either.
  fs::create_symlink(outside_.path() / "made.txt", drive_ / "dangling");
  EXPECT_LT(OpenFileStep(root, "dangling", O_RDWR | O_CREAT | O_EXCL, 0666), 0);
  EXPECT_FALSE(fs::exists(outside_.path() / "made.txt"));
}

// What was resolved is acted on through the descriptors of the walk: a
// directory swapped for a link to the outside afterwards changes nothing.
TEST_P(DosConfinement, AWalkActsOnTheDirectoriesItWalked) {
  NameUpcaser upcaser(memory_);
  DirCache cache(upcaser);
  PathMapper mapper(cache);
  DriveRoot root;
  ASSERT_TRUE(OpenDriveRoot((outside_.path() / "mnt").string(), root));
  EXPECT_EQ(root.path, fs::canonical(drive_).string());
  ResolvedPath r;
  ASSERT_EQ(mapper.Resolve(root, {"REAL", "X.TXT"}, r), 0);
  EXPECT_FALSE(r.exists);
  EXPECT_EQ(r.targetDirPath(), root.path + "/real");
  fs::rename(drive_ / "real", drive_ / "moved");
  fs::create_directory_symlink(outside_.path() / "outdir", drive_ / "real");
  const int fd = OpenFileStep(r.targetDirFd(), r.targetName, O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(fs::exists(drive_ / "moved" / "X.TXT"));
  ExpectOutsideUntouched();
  // A fresh walk meets the link and follows it no further than the drive.
  ASSERT_EQ(mapper.Resolve(root, {"REAL", "X.TXT"}, r), kErrPathNotFound);
}

TEST_P(DosConfinement, LinksAreJudgedByWhereTheyLead) {
  const fs::path out = outside_.path();
  const struct {
    const char* name;
    fs::path target;
    std::optional<std::string> content;
  } cases[] = {
      {"rel", "real/data.txt", "inside"},
      {"abs-real", drive_ / "real" / "data.txt", "inside"},
      {"abs-mounted", out / "mnt" / "real" / "data.txt", "inside"},
      {"up-and-back", "../drive/real/data.txt", "inside"},
      {"via-dir-link", "dir-link/../real/data.txt", "inside"},
      {"chain", "rel", "inside"},
      {"abs-out", out / "secret.txt", std::nullopt},
      {"rel-out", "../secret.txt", std::nullopt},
      {"out-via-dir-link", "dir-link/../../secret.txt", std::nullopt},
      {"out-via-mounted", out / "mnt" / ".." / "secret.txt", std::nullopt},
      {"loop-a", "loop-b", std::nullopt},
      {"loop-b", "loop-a", std::nullopt},
      {"self", "self", std::nullopt},
      {"dangling", "nowhere", std::nullopt},
  };
  fs::create_directory_symlink("real", drive_ / "dir-link");
  for (const auto& c : cases) fs::create_symlink(c.target, drive_ / c.name);
  for (const auto& c : cases) {
    std::string dos = std::string("C:\\") + c.name;
    EXPECT_EQ(Get(dos), c.content) << c.name;
    if (!c.content) {
      EXPECT_NE(Put(dos, "written"), 0) << c.name;
      EXPECT_NE(dos_->SetAttributes(dos, kAttrReadOnly | kAttrHidden), 0) << c.name;
    }
  }
  fs::create_directory_symlink(out / "outdir", drive_ / "dir-out");
  fs::create_directory_symlink("../outdir", drive_ / "dir-out-rel");
  for (const char* path : {"C:\\DIR-OUT\\X.TXT", "C:\\DIR-OUT-REL\\X.TXT"}) {
    EXPECT_EQ(Get(path), std::nullopt) << path;
    EXPECT_EQ(Put(path, "written"), kErrPathNotFound) << path;
  }
  EXPECT_EQ(Get("C:\\DIR-LINK\\..\\REAL\\DATA.TXT"), "inside");
  // Links are counted over the whole walk, as the kernel counts them: a
  // target that names links that name links gives up, rather than taking
  // 4 to the power of 12 steps.
  fs::create_directory_symlink("real", drive_ / "b12");
  for (int k = 11; k >= 0; --k) {
    const std::string next = "b" + std::to_string(k + 1);
    fs::create_directory_symlink(next + "/../" + next + "/../" + next + "/../" + next,
                                 drive_ / ("b" + std::to_string(k)));
  }
  EXPECT_EQ(Get("C:\\B11\\DATA.TXT"), "inside");
  EXPECT_EQ(Get("C:\\B0\\DATA.TXT"), std::nullopt);
  ExpectOutsideUntouched();
}

TEST_P(DosConfinement, ACreateNeverWritesThroughAHardLink) {
  const fs::path secret = outside_.path() / "secret.txt";
  fs::create_hard_link(secret, drive_ / "table.dat");
  fs::create_hard_link(secret, drive_ / "real" / "target.dat");
  fs::create_symlink("real/target.dat", drive_ / "via-link");
  ::chmod((drive_ / "table.dat").c_str(), 0640);
  ASSERT_EQ(Put("C:\\TABLE.DAT", "new table"), 0);
  EXPECT_EQ(Get("C:\\TABLE.DAT"), "new table");
  struct stat st {};
  ASSERT_EQ(::stat((drive_ / "table.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Through a link inside the drive the target's entry gets the new file and
  // the link stays a link.
  ASSERT_EQ(Put("C:\\VIA-LINK", "via"), 0);
  EXPECT_TRUE(fs::is_symlink(drive_ / "via-link"));
  EXPECT_EQ(ReadHostFile(drive_ / "real" / "target.dat"), "via");
  // The old inode is left with its other name alone.
  ::chmod(secret.c_str(), 0600);
  ExpectOutsideUntouched();
  EXPECT_EQ(fs::hard_link_count(secret), 1u);
  // A file with one name is still truncated in place.
  ASSERT_EQ(::stat((drive_ / "table.dat").c_str(), &st), 0);
  ASSERT_EQ(Put("C:\\TABLE.DAT", "again"), 0);
  struct stat again {};
  ASSERT_EQ(::stat((drive_ / "table.dat").c_str(), &again), 0);
  EXPECT_EQ(again.st_ino, st.st_ino);
}

// Writing into a file or setting its attributes changes the inode; when the
// entry has other hard links it first gets a copy of its own.
TEST_P(DosConfinement, NoWriteOrAttributeReachesAnotherHardLink) {
  const fs::path secret = outside_.path() / "secret.txt";
  fs::create_hard_link(secret, drive_ / "open.dat");
  fs::create_hard_link(secret, drive_ / "attr.dat");
  ASSERT_EQ(dos_->SetAttributes("C:\\OPEN.DAT", kAttrHidden | kAttrArchive), 0);
  EXPECT_EQ(fs::hard_link_count(drive_ / "open.dat"), 1u);
  int16_t h = -1;
  ASSERT_EQ(dos_->Open("C:\\OPEN.DAT", kAccessWrite, h), 0);
  uint32_t done = 0;
  EXPECT_EQ(dos_->Write(h, "S", 1, done), 0);
  EXPECT_EQ(dos_->Close(h), 0);
  EXPECT_EQ(ReadHostFile(drive_ / "open.dat"), "Secret");
  uint8_t attr = 0;
  EXPECT_EQ(dos_->GetAttributes("C:\\OPEN.DAT", attr), 0);
  EXPECT_EQ(attr, kAttrHidden | kAttrArchive);
  // Reading needs no copy.
  fs::create_hard_link(drive_ / "attr.dat", drive_ / "read.dat");
  ASSERT_EQ(dos_->Open("C:\\READ.DAT", kAccessRead, h), 0);
  EXPECT_EQ(dos_->Close(h), 0);
  EXPECT_EQ(fs::hard_link_count(drive_ / "read.dat"), 3u);
  ASSERT_EQ(dos_->SetAttributes("C:\\ATTR.DAT", kAttrReadOnly), 0);
  EXPECT_EQ(fs::status(drive_ / "attr.dat").permissions() & fs::perms::owner_write,
            fs::perms::none);
  EXPECT_EQ(ReadHostFile(drive_ / "attr.dat"), "secret");
  EXPECT_EQ(fs::hard_link_count(secret), 2u);  // read.dat still shares it
  ExpectOutsideUntouched();
  // No temporary name is left behind.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(drive_)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"attr.dat", "open.dat", "read.dat", "real"}));
}

INSTANTIATE_FOR_BOTH_STEP_METHODS(DosConfinement);

}  // namespace
}  // namespace ravex::platform::host
