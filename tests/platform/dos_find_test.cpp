// Find first / find next: patterns, attribute masks, order and the dot
// entries.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstring>

#include "dos_fixture.h"
#include "platform/host/dos_attributes.h"

namespace ravex::platform::host {
namespace {

class DosFind : public ::testing::Test {
 protected:
  // The drive holds plain files and a file with no extension. It also holds two files given DOS
  // attributes through the extended attribute, and a read-only file. Last comes a directory with a
  // subdirectory and a file.
  DosFind() {
    const fs::path c = fx_.Root('C');
    WriteHostFile(c / "b.exe", "12345");
    WriteHostFile(c / "a.com", "1");
    WriteHostFile(c / "readme", "");
    WriteHostFile(c / "hidden.sys", "");
    Mark(c / "hidden.sys", "0x22");
    WriteHostFile(c / "system.bin", "");
    Mark(c / "system.bin", "0x24");
    WriteHostFile(c / "locked.txt", "");
    // Removing owner write makes the file report as read-only, as ReportsSizeTimeAndAttributes
    // checks.
    fs::permissions(c / "locked.txt", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directories(c / "dir" / "inner");
    WriteHostFile(c / "dir" / "x.txt", "xyz");
  }
  // Writes the given text as the DOS-attribute extended attribute of p, failing the test if
  // setxattr fails.
  static void Mark(const fs::path& p, const char* text) {
    ASSERT_EQ(::setxattr(p.c_str(), kDosAttribXattr, text, std::strlen(text), 0), 0);
  }

  // Collects every name a search returns, stopping at the first non-zero result from FindFirst or
  // FindNext.
  std::vector<std::string> Names(std::string_view pattern, uint8_t mask) {
    std::vector<std::string> names;
    FindState st;
    FindData fd;
    for (uint16_t rc = dos.FindFirst(pattern, mask, st, fd); rc == 0; rc = dos.FindNext(st, fd))
      names.push_back(fd.name);
    return names;
  }

  DosFixture fx_;
  Dos& dos = fx_.dos();
};

using V = std::vector<std::string>;

TEST_F(DosFind, MasksAndPatterns) {
  struct Case {
    const char* pattern;
    uint8_t mask;
    V names;
  } cases[] = {
      {"C:\\*.*", 0x00, {"A.COM", "B.EXE", "LOCKED.TXT", "README"}},
      {"C:\\*.*", kAttrReadOnly | kAttrArchive, {"A.COM", "B.EXE", "LOCKED.TXT", "README"}},
      {"C:\\*.*", kAttrHidden, {"A.COM", "B.EXE", "HIDDEN.SYS", "LOCKED.TXT", "README"}},
      {"C:\\*.*", kAttrSystem, {"A.COM", "B.EXE", "LOCKED.TXT", "README", "SYSTEM.BIN"}},
      {"C:\\*.*", kAttrDirectory, {"A.COM", "B.EXE", "DIR", "LOCKED.TXT", "README"}},
      {"C:\\*.*",
       0x16,
       {"A.COM", "B.EXE", "DIR", "HIDDEN.SYS", "LOCKED.TXT", "README", "SYSTEM.BIN"}},
      {"C:\\*", 0x00, {"README"}},
      {"C:\\*.EXE", 0x00, {"B.EXE"}},
      {"c:\\?.*", 0x00, {"A.COM", "B.EXE"}},
      {"C:\\B.EXE", 0x00, {"B.EXE"}},
      {"C:\\b.exe", 0x00, {"B.EXE"}},
      {"*.COM", 0x00, {"A.COM"}},
      {"C:\\NOTHING.*", 0x16, {}},
      {"C:\\*.*", kAttrVolume, {}},  // no volume label here
      {"C:\\DIR\\*.*", 0x00, {"X.TXT"}},
      {"C:\\DIR\\*.*", kAttrDirectory, {".", "..", "INNER", "X.TXT"}},
      {"C:\\DIR\\INNER\\*.*", kAttrDirectory, {".", ".."}},
      {"C:\\DIR\\*.TXT", kAttrDirectory, {"X.TXT"}},
  };
  // Mask 0 still lists read-only and archive files. Hidden, system and directory entries appear
  // only when the mask asks for them. Names come back upper-cased and sorted. "*" without a dot
  // matches only names with no extension, and a pattern with no drive searches the current drive.
  // "." and ".." appear in a subdirectory but not at the root, and only when the pattern lets them
  // match.
  for (const auto& c : cases)
    EXPECT_EQ(Names(c.pattern, c.mask), c.names) << c.pattern << " " << int(c.mask);
}

TEST_F(DosFind, ReportsSizeTimeAndAttributes) {
  FindState st;
  FindData fd;
  ASSERT_EQ(dos.FindFirst("C:\\B.EXE", 0, st, fd), 0);
  // The five bytes of b.exe give the size, and a plain file reports only the archive attribute.
  EXPECT_EQ(fd.size, 5u);
  EXPECT_EQ(fd.attr, kAttrArchive);
  int16_t h = -1;
  ASSERT_EQ(dos.Open("C:\\B.EXE", kAccessRead, h), 0);
  uint16_t time = 0, date = 0;
  dos.GetFileTime(h, time, date);
  dos.Close(h);
  // The time and date match those that GetFileTime reports for an open handle.
  EXPECT_EQ(fd.time, time);
  EXPECT_EQ(fd.date, date);
  ASSERT_EQ(dos.FindFirst("C:\\LOCKED.TXT", 0, st, fd), 0);
  EXPECT_EQ(fd.attr, kAttrReadOnly | kAttrArchive);
  ASSERT_EQ(dos.FindFirst("C:\\DIR", kAttrDirectory, st, fd), 0);
  EXPECT_EQ(fd.attr, kAttrDirectory);
  // A directory entry reports size 0.
  EXPECT_EQ(fd.size, 0u);
  EXPECT_EQ(dos.FindNext(st, fd), kErrNoMoreFiles);
  EXPECT_EQ(dos.FindNext(st, fd), kErrNoMoreFiles);  // and stays so
}

TEST_F(DosFind, Errors) {
  FindState st;
  FindData fd;
  EXPECT_EQ(dos.FindFirst("C:\\NODIR\\*.*", 0x16, st, fd), kErrPathNotFound);
  // A file used as a directory, a trailing backslash and a wildcard in a directory part all fail
  // as path not found.
  EXPECT_EQ(dos.FindFirst("C:\\B.EXE\\*.*", 0x16, st, fd), kErrPathNotFound);
  EXPECT_EQ(dos.FindFirst("C:\\DIR\\", 0x16, st, fd), kErrPathNotFound);
  EXPECT_EQ(dos.FindFirst("Q:\\*.*", 0x16, st, fd), kErrInvalidDrive);
  EXPECT_EQ(dos.FindFirst("C:\\*\\*.*", 0x16, st, fd), kErrPathNotFound);
  // A missing single name reports no more files, not file not found.
  EXPECT_EQ(dos.FindFirst("C:\\NONE.TXT", 0x16, st, fd), kErrNoMoreFiles);
  // FindNext after a failed FindFirst finds nothing.
  EXPECT_EQ(dos.FindNext(st, fd), kErrNoMoreFiles);
}

TEST_F(DosFind, FilesAddedDuringASearchDoNotDisturbIt) {
  FindState st;
  FindData fd;
  std::vector<std::string> names;
  for (uint16_t rc = dos.FindFirst("C:\\*.*", 0, st, fd); rc == 0; rc = dos.FindNext(st, fd)) {
    names.push_back(fd.name);
    // Each step adds a new .NEW file while the search runs. The cap of 100 bounds the loop in case
    // the search picked them up.
    if (names.size() < 100) fx_.Put("C:\\N" + std::to_string(names.size()) + ".NEW", "");
  }
  // The search still returns only the four entries that existed when it started.
  EXPECT_EQ(names, (V{"A.COM", "B.EXE", "LOCKED.TXT", "README"}));
}

TEST_F(DosFind, TwoSearchesAtOnce) {
  FindState a, b;
  FindData fa, fb;
  ASSERT_EQ(dos.FindFirst("C:\\*.*", 0, a, fa), 0);
  ASSERT_EQ(dos.FindFirst("C:\\DIR\\*.*", 0, b, fb), 0);
  EXPECT_EQ(fb.name, "X.TXT");
  // Search a is not disturbed by starting search b with its own state.
  ASSERT_EQ(dos.FindNext(a, fa), 0);
  EXPECT_EQ(fa.name, "B.EXE");
  EXPECT_EQ(dos.FindNext(b, fb), kErrNoMoreFiles);
}

}  // namespace
}  // namespace ravex::platform::host
