// How DOS paths find host files: case, code page, "." and "..", links, and
// the rule that nothing leaves the drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "dos_fixture.h"
#include "platform/cp866.h"
#include "platform/host/dos_tables.h"

namespace ravex::platform::host {
namespace {

// Copies a view into an owned string, so the Case arrays can keep the CP866 paths.
std::string S(std::string_view v) {
  return std::string(v);
}

// C: is a subdirectory of a temporary directory that also holds a file and a
// directory outside the drive, so escapes have something to find.
class DosPaths : public BothStepMethods {
 protected:
  // outside_ holds the drive directory together with secret.txt and outdir/x.txt. Anything that
  // escapes C: would find them.
  DosPaths() {
    outside_ = std::make_unique<TempDir>();
    root_ = outside_->path() / "drive";
    fs::create_directories(root_);
    WriteHostFile(outside_->path() / "secret.txt", "secret");
    fs::create_directories(outside_->path() / "outdir");
    WriteHostFile(outside_->path() / "outdir" / "x.txt", "outside");
    HostDosConfig cfg;
    cfg.drives = {{'C', root_.string(), false}};
    dos_ = MakeHostDos(memory_, cfg);
  }

  std::optional<std::string> Get(std::string_view path) {
    int16_t h = -1;
    // last_ keeps the DOS error of the open, so tests can check why Get returned nothing.
    last_ = dos_->Open(path, kAccessRead, h);
    if (last_) return std::nullopt;
    std::string out(4096, '\0');
    uint32_t done = 0;
    dos_->Read(h, out.data(), 4096, done);
    dos_->Close(h);
    out.resize(done);
    return out;
  }

  // The default mask includes directories, so listings show directories and links to them.
  std::vector<std::string> FindAll(std::string_view pattern, uint8_t mask = kAttrDirectory) {
    std::vector<std::string> names;
    FindState st;
    FindData fd;
    for (uint16_t rc = dos_->FindFirst(pattern, mask, st, fd); rc == 0; rc = dos_->FindNext(st, fd))
      names.push_back(fd.name);
    return names;
  }

  std::unique_ptr<TempDir> outside_;
  fs::path root_;
  Memory memory_;
  std::unique_ptr<Dos> dos_;
  uint16_t last_ = 0;
};

TEST_P(DosPaths, NamesMatchWhateverTheCase) {
  WriteHostFile(root_ / "readme.txt", "r");
  WriteHostFile(root_ / "Sub" / "Deep" / "File.Dat", "d");
  WriteHostFile(root_ / "Привет.txt", "ru");
  WriteHostFile(root_ / "ёлка", "yo");
  struct Case {
    std::string path;
    const char* content;
  } cases[] = {
      {"C:\\README.TXT", "r"},
      {"c:\\ReadMe.Txt", "r"},
      {"README.TXT", "r"},  // current drive, root as current directory
      {"\\readme.txt", "r"},
      {"C:readme.txt", "r"},
      {"C:\\SUB\\DEEP\\FILE.DAT", "d"},
      {"C:\\sub\\deep\\file.dat", "d"},
      {S(CP866("C:\\ПРИВЕТ.TXT")), "ru"},
      {S(CP866("C:\\привет.txt")), "ru"},
      {S(CP866("C:\\пРиВеТ.TxT")), "ru"},
      {S(CP866("C:\\ЁЛКА")), "yo"},
  };
  // Upper, lower and mixed case all reach the same host file, with or without a drive or a leading
  // backslash. Cyrillic names given in CP866 fold case too, ЁЛКА included.
  for (const auto& c : cases) EXPECT_EQ(Get(c.path), c.content) << c.path;
}

TEST_P(DosPaths, DotsNeverLeaveTheDrive) {
  WriteHostFile(root_ / "readme.txt", "r");
  WriteHostFile(root_ / "sub" / "f.txt", "f");
  struct Case {
    const char* path;
    std::optional<std::string> content;
  } cases[] = {
      {"C:\\SUB\\..\\README.TXT", "r"},
      {"C:\\.\\SUB\\.\\F.TXT", "f"},
      {"C:\\..\\README.TXT", "r"},  // ".." at the root stays at the root
      {"C:\\..\\..\\..\\SUB\\F.TXT", "f"},
      {"C:\\SUB\\..\\..\\..\\README.TXT", "r"},
      {"C:\\..\\SECRET.TXT", std::nullopt},
      {"C:\\..\\DRIVE\\README.TXT", std::nullopt},
      {"C:\\..\\OUTDIR\\X.TXT", std::nullopt},
  };
  // ".." stops at the drive root. C:\..\SECRET.TXT therefore looks for SECRET.TXT inside the drive
  // and fails, and no DRIVE directory exists inside the drive.
  for (const auto& c : cases) EXPECT_EQ(Get(c.path), c.content) << c.path;
  // "C:\..\*.*" lists the drive root itself.
  EXPECT_EQ(FindAll("C:\\..\\*.*", 0), std::vector<std::string>{"README.TXT"});
}

TEST_P(DosPaths, LinksAreFollowedOnlyInsideTheDrive) {
  WriteHostFile(root_ / "real" / "data.txt", "inside");
  fs::create_symlink("real/data.txt", root_ / "rel-link");
  fs::create_symlink(root_ / "real", root_ / "dir-link");
  fs::create_symlink(outside_->path() / "secret.txt", root_ / "abs-out");
  fs::create_symlink("../secret.txt", root_ / "rel-out");
  fs::create_symlink(outside_->path() / "outdir", root_ / "dir-out");
  fs::create_symlink("nowhere", root_ / "dangling");
  struct Case {
    const char* path;
    std::optional<std::string> content;
    uint16_t error;
  } cases[] = {
      {"C:\\REL-LINK", "inside", 0},
      {"C:\\DIR-LINK\\DATA.TXT", "inside", 0},
      {"C:\\DIR-LINK\\..\\REL-LINK", "inside", 0},
      {"C:\\ABS-OUT", std::nullopt, kErrFileNotFound},
      {"C:\\REL-OUT", std::nullopt, kErrFileNotFound},
      {"C:\\DIR-OUT\\X.TXT", std::nullopt, kErrPathNotFound},
      {"C:\\DANGLING", std::nullopt, kErrFileNotFound},
  };
  // Links that stay inside the drive are followed. A link to a file outside or a dangling link
  // reads as a missing file, and a directory link outside reads as a missing path.
  for (const auto& c : cases) {
    EXPECT_EQ(Get(c.path), c.content) << c.path;
    if (!c.content) {
      EXPECT_EQ(last_, c.error) << c.path;
    }
  }
  // Nothing written through a link may land outside either.
  int16_t h = -1;
  // Create through a link to an outside file is refused, and nothing is written through the
  // outside directory link.
  EXPECT_EQ(dos_->Create("C:\\ABS-OUT", kAttrArchive, h), kErrAccessDenied);
  EXPECT_EQ(dos_->Create("C:\\DIR-OUT\\NEW.TXT", kAttrArchive, h), kErrPathNotFound);
  EXPECT_EQ(dos_->Delete("C:\\REL-OUT"), kErrFileNotFound);
  EXPECT_EQ(dos_->SetAttributes("C:\\ABS-OUT", kAttrHidden), kErrFileNotFound);
  EXPECT_EQ(ReadHostFile(outside_->path() / "secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(outside_->path() / "outdir" / "NEW.TXT"));
  // Only the links that stay inside the drive are listed, next to REAL.
  EXPECT_EQ(FindAll("C:\\*.*"), (std::vector<std::string>{"DIR-LINK", "REAL", "REL-LINK"}));
  // Deleting a link removes the link, never its target.
  EXPECT_EQ(dos_->Delete("C:\\REL-LINK"), 0);
  EXPECT_TRUE(fs::exists(root_ / "real" / "data.txt"));
  // The link is gone, but the file it pointed to stays.
  EXPECT_FALSE(fs::is_symlink(root_ / "rel-link"));
}

TEST_P(DosPaths, OfTwoSpellingsTheFirstByBytesWins) {
  WriteHostFile(root_ / "abc.txt", "lower");
  WriteHostFile(root_ / "ABC.TXT", "upper");
  WriteHostFile(root_ / "Abc.txt", "mixed");
  // "ABC.TXT" wins because it is smallest by bytes. 'A' (0x41) beats 'a' (0x61), and at the second
  // byte 'B' (0x42) beats 'b' (0x62) in "Abc.txt".
  EXPECT_EQ(Get("C:\\abc.txt"), "upper");
  // Only the winning spelling is listed.
  EXPECT_EQ(FindAll("C:\\*.*"), std::vector<std::string>{"ABC.TXT"});
  // Writing goes to the same winner.
  int16_t h = -1;
  ASSERT_EQ(dos_->Create("C:\\aBc.TxT", kAttrArchive, h), 0);
  dos_->Close(h);
  // The create truncates the winner and leaves the other spellings alone.
  EXPECT_EQ(ReadHostFile(root_ / "ABC.TXT"), "");
  EXPECT_EQ(ReadHostFile(root_ / "abc.txt"), "lower");
}

TEST_P(DosPaths, ExistingSpellingIsKeptOnCreateAndRename) {
  WriteHostFile(root_ / "Data.Bin", "old");
  fs::create_directories(root_ / "Tables");
  int16_t h = -1;
  // Create on DATA.BIN rewrites the existing Data.Bin instead of making a second, upper-case file.
  ASSERT_EQ(dos_->Create("C:\\DATA.BIN", kAttrArchive, h), 0);
  uint32_t done = 0;
  dos_->Write(h, "new", 3, done);
  dos_->Close(h);
  // The new file goes into the existing Tables directory, keeping its case.
  ASSERT_EQ(dos_->Create("C:\\TABLES\\NEW.TBL", kAttrArchive, h), 0);
  dos_->Close(h);
  EXPECT_EQ(dos_->Rename("C:\\DATA.BIN", "C:\\data.bin"), 0);  // the same entry
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  // Only the two original host names are present, so neither the create nor the rename changed a
  // spelling.
  EXPECT_EQ(names, (std::vector<std::string>{"Data.Bin", "Tables"}));
  EXPECT_EQ(ReadHostFile(root_ / "Data.Bin"), "new");
  EXPECT_TRUE(fs::exists(root_ / "Tables" / "NEW.TBL"));
}

TEST_P(DosPaths, HostNamesDosCannotWriteAreInvisible) {
  WriteHostFile(root_ / "日本.txt", "x");
  WriteHostFile(root_ / "a:b", "x");
  WriteHostFile(root_ / "tab\there", "x");
  WriteHostFile(root_ / "░░░", "table");
  // Names with no form in the DOS code page, or with ':' or a tab, are hidden. A name the code
  // page can hold is listed by its DOS bytes.
  EXPECT_EQ(FindAll("C:\\*.*"), std::vector<std::string>{"\xB0\xB0\xB0"});
  // The listed DOS bytes open the host file.
  EXPECT_EQ(Get("C:\\\xB0\xB0\xB0"), "table");
}

TEST_P(DosPaths, MalformedPathsAreRefused) {
  WriteHostFile(root_ / "a" / "b.txt", "x");
  // Four characters of "C:\A\" plus 251 X's make 256, which is refused.
  const std::string longPath = "C:\\A\\" + std::string(251, 'X');
  ASSERT_EQ(longPath.size(), 256u);
  struct Case {
    std::string path;
    uint16_t error;
  } cases[] = {
      {"", kErrPathNotFound},
      {"C:\\A\\\\B.TXT", kErrPathNotFound},
      {"C:\\A\\", kErrPathNotFound},
      {std::string("C:\\A\\B\0.TXT", 11), kErrPathNotFound},
      {"C:\\A/B.TXT", kErrPathNotFound},
      {"C:\\A\\B*.TXT", kErrPathNotFound},
      {"C:\\A\\B?.TXT", kErrPathNotFound},
      {"C:\\A|B", kErrPathNotFound},
      {longPath, kErrPathNotFound},
      {"1:\\A\\B.TXT", kErrInvalidDrive},
      {"Q:\\A\\B.TXT", kErrInvalidDrive},
      {"C:\\A\\NONE.TXT", kErrFileNotFound},
      {"C:\\NONE\\B.TXT", kErrPathNotFound},
      {"C:\\A\\B.TXT\\C", kErrPathNotFound},
      {"C:\\A", kErrAccessDenied},  // a directory cannot be opened as a file
  };
  // The empty path, doubled or trailing backslashes, an embedded NUL, '/', wildcards, '|' and
  // over-long paths fail as path not found. A bad drive letter gives invalid drive.
  for (const auto& c : cases) {
    EXPECT_EQ(Get(c.path), std::nullopt) << c.path;
    EXPECT_EQ(last_, c.error) << c.path;
  }
  // The well-formed path still opens after all the refusals.
  EXPECT_EQ(Get("C:\\A\\B.TXT"), "x");
}

TEST_P(DosPaths, NeutralisedUpcaseTableStopsCyrillicCaseFolding) {
  WriteHostFile(root_ / "привет.txt", "ru");
  const std::string upper = S(CP866("C:\\ПРИВЕТ.TXT"));
  const std::string lower = S(CP866("C:\\привет.TXT"));
  ASSERT_EQ(Get(upper), "ru");
  // The DOS reads the upcase table from memory_, so changes to those bytes affect the next lookup
  // at once.
  const uint32_t table = kUpcaseTableAddress.Linear();
  std::array<uint8_t, 128> saved{};
  for (int i = 0; i < 128; ++i) {
    saved[i] = memory_.Byte(table + 2 + i);
    // Entry i becomes 0x80 + i, so every upper-half byte maps to itself and Cyrillic letters no
    // longer change case.
    memory_.SetByte(table + 2 + i, static_cast<uint8_t>(0x80 + i));
  }
  // Without folding, the upper-case path no longer matches the lower-case host name, while the
  // exact lower-case bytes still do.
  EXPECT_EQ(Get(upper), std::nullopt);
  EXPECT_EQ(Get(lower), "ru");
  // The listing shows the Cyrillic part as stored, since it is no longer upper-cased.
  EXPECT_EQ(FindAll("C:\\*.*"), std::vector<std::string>{S(CP866("привет.TXT"))});
  // Putting back the saved bytes restores folding for both lookup and listing.
  for (int i = 0; i < 128; ++i) memory_.SetByte(table + 2 + i, saved[i]);
  EXPECT_EQ(Get(upper), "ru");
  EXPECT_EQ(FindAll("C:\\*.*"), std::vector<std::string>{S(CP866("ПРИВЕТ.TXT"))});
}

TEST_P(DosPaths, NoPathTextReachesOutsideTheDrive) {
  WriteHostFile(root_ / "sub" / "in.txt", "in");
  fs::create_symlink(outside_->path() / "secret.txt", root_ / "sub" / "out");
  fs::create_symlink("../..", root_ / "sub" / "up");
  fs::create_symlink(outside_->path(), root_ / "top");
  const std::vector<std::string> pieces = {
      "..",         ".",      "\\",    "SUB",   "sub", "IN.TXT", "OUT", "UP", "TOP",
      "SECRET.TXT", "OUTDIR", "DRIVE", "X.TXT", "C:",  "/",      ":",   "*",  std::string(1, '\0'),
      "\xA0",       "..\\..", "\\\\"};
  // The fixed seed makes the 3000 random paths the same on every run.
  std::mt19937 rng(866);
  for (int i = 0; i < 3000; ++i) {
    // Half the paths start at the drive root, and the rest are relative to the current directory.
    std::string path = (rng() % 2) ? "C:\\" : "";
    const int n = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n; ++k) path += pieces[rng() % pieces.size()];
    const auto content = Get(path);
    // The only file reachable inside the drive is sub\in.txt, so every successful read must return
    // "in".
    EXPECT_TRUE(!content || *content == "in") << path;
    uint8_t attr = 0;
    // Attributes, create and delete run on every path too, and their results are ignored. The
    // checks below look only at what happened outside.
    dos_->GetAttributes(path, attr);
    int16_t h = -1;
    if (dos_->Create(path, kAttrArchive, h) == 0) dos_->Close(h);
    dos_->Delete(path);
  }
  EXPECT_EQ(ReadHostFile(outside_->path() / "secret.txt"), "secret");
  std::vector<std::string> outsideNames;
  for (const auto& e : fs::directory_iterator(outside_->path()))
    outsideNames.push_back(e.path().filename());
  std::sort(outsideNames.begin(), outsideNames.end());
  // Outside the drive, nothing new appeared and nothing was removed.
  EXPECT_EQ(outsideNames, (std::vector<std::string>{"drive", "outdir", "secret.txt"}));
  EXPECT_EQ(ReadHostFile(outside_->path() / "outdir" / "x.txt"), "outside");
  // outdir still holds only x.txt.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_->path() / "outdir"), {}), 1);
}

TEST_P(DosPaths, ChangesMadeBehindTheCacheAreSeen) {
  // A failed lookup is not remembered, so the file written next is found.
  EXPECT_EQ(Get("C:\\LATE.TXT"), std::nullopt);
  WriteHostFile(root_ / "late.txt", "here");
  EXPECT_EQ(Get("C:\\LATE.TXT"), "here");
  fs::remove(root_ / "late.txt");
  // A file removed on the host stops opening.
  EXPECT_EQ(Get("C:\\LATE.TXT"), std::nullopt);
  WriteHostFile(root_ / "Late.txt", "again");
  // A new host spelling of the same name is found too.
  EXPECT_EQ(Get("C:\\LATE.TXT"), "again");
}

// Runs every DosPaths test once for each way of stepping beneath the drive root.
INSTANTIATE_FOR_BOTH_STEP_METHODS(DosPaths);

}  // namespace
}  // namespace ravex::platform::host
