// File handles, delete and rename.
#include <gtest/gtest.h>

#include "dos_fixture.h"

namespace ravex::platform::host {
namespace {

class DosFiles : public ::testing::Test {
 protected:
  // fx_ must be declared before dos, because dos is bound to fx_.dos() during member
  // initialisation.
  DosFixture fx_{{{'C'}, {'D'}}};
  Dos& dos = fx_.dos();
  fs::path C(const char* name) { return fx_.Root('C') / name; }
};

TEST_F(DosFiles, CreateWriteSeekReadClose) {
  int16_t h = -1;
  ASSERT_EQ(dos.Create("C:\\NEW.DAT", kAttrArchive, h), 0);
  // Handles below 5 are not given out for files.
  EXPECT_GE(h, 5);
  uint32_t done = 0, pos = 0;
  ASSERT_EQ(dos.Write(h, "hello world", 11, done), 0);
  EXPECT_EQ(done, 11u);
  ASSERT_EQ(dos.Seek(h, 6, kSeekSet, pos), 0);
  EXPECT_EQ(pos, 6u);
  char buf[16] = {};
  ASSERT_EQ(dos.Read(h, buf, sizeof buf, done), 0);  // create opens for reading too
  EXPECT_EQ(std::string(buf, done), "world");
  // The file is 11 bytes, so 11 - 5 = 6. The next step moves back one from 6 to 5.
  ASSERT_EQ(dos.Seek(h, -5, kSeekEnd, pos), 0);
  EXPECT_EQ(pos, 6u);
  ASSERT_EQ(dos.Seek(h, -1, kSeekCurrent, pos), 0);
  EXPECT_EQ(pos, 5u);
  EXPECT_EQ(dos.Commit(h), 0);
  EXPECT_EQ(dos.Close(h), 0);
  // Once closed, the handle is invalid for both Close and Commit.
  EXPECT_EQ(dos.Close(h), kErrInvalidHandle);
  EXPECT_EQ(dos.Commit(h), kErrInvalidHandle);
  EXPECT_EQ(ReadHostFile(C("NEW.DAT")), "hello world");
}

TEST_F(DosFiles, CreateTruncatesAnExistingFile) {
  WriteHostFile(C("old.txt"), "long old content");
  // "OLD.TXT" finds the host file old.txt, and Create truncates it before writing the three new
  // bytes.
  EXPECT_EQ(fx_.Put("C:\\OLD.TXT", "new"), 0);
  EXPECT_EQ(ReadHostFile(C("old.txt")), "new");
}

// Function 5Bh makes a file only where no entry is: a file (hidden or
// not) or a directory of the name stays as it is and the call says so.
TEST_F(DosFiles, CreateNewNeverTakesOverAnEntry) {
  WriteHostFile(C("OLD.TXT"), "old content");
  EXPECT_EQ(fx_.Put("C:\\HID.TXT", "hidden", kAttrHidden | kAttrArchive), 0);
  fs::create_directory(C("SUB"));
  int16_t h = -1;
  // The lowercase spelling counts as the same entry, and the hidden file and the directory block
  // the create too.
  for (const char* name : {"C:\\OLD.TXT", "C:\\old.txt", "C:\\HID.TXT", "C:\\SUB"}) {
    EXPECT_EQ(dos.CreateNew(name, kAttrArchive, h), kErrFileExists) << name;
  }
  EXPECT_EQ(ReadHostFile(C("OLD.TXT")), "old content");
  EXPECT_EQ(fx_.Get("C:\\HID.TXT"), "hidden");
  EXPECT_TRUE(fs::is_directory(C("SUB")));
  ASSERT_EQ(dos.CreateNew("C:\\NEW.TXT", kAttrArchive, h), 0);
  uint32_t done = 0;
  ASSERT_EQ(dos.Write(h, "new", 3, done), 0);
  ASSERT_EQ(dos.Close(h), 0);
  EXPECT_EQ(ReadHostFile(C("NEW.TXT")), "new");
  // A file made by CreateNew itself blocks a second CreateNew of the same name.
  EXPECT_EQ(dos.CreateNew("C:\\NEW.TXT", kAttrArchive, h), kErrFileExists);
}

TEST_F(DosFiles, ZeroLengthWriteTruncatesAtThePosition) {
  WriteHostFile(C("f.bin"), "0123456789");
  int16_t h = -1;
  ASSERT_EQ(dos.Open("C:\\F.BIN", kAccessReadWrite | kShareDenyAll, h), 0);
  // done starts at 99 to show the zero-size write really sets it to 0.
  uint32_t pos = 0, done = 99;
  ASSERT_EQ(dos.Seek(h, 4, kSeekSet, pos), 0);
  // A zero-size write takes no buffer and cuts the file at the current position, 4, which leaves
  // "0123".
  ASSERT_EQ(dos.Write(h, nullptr, 0, done), 0);
  EXPECT_EQ(done, 0u);
  dos.Close(h);
  EXPECT_EQ(ReadHostFile(C("f.bin")), "0123");
}

TEST_F(DosFiles, SeekBeyondTheEndThenWriteGrowsTheFile) {
  WriteHostFile(C("f.bin"), "ab");
  int16_t h = -1;
  ASSERT_EQ(dos.Open("C:\\F.BIN", kAccessReadWrite, h), 0);
  uint32_t pos = 0, done = 0;
  // Seeking past the end of a two-byte file is allowed and does not grow the file by itself.
  ASSERT_EQ(dos.Seek(h, 5, kSeekSet, pos), 0);
  EXPECT_EQ(pos, 5u);
  char buf[4];
  ASSERT_EQ(dos.Read(h, buf, 4, done), 0);
  EXPECT_EQ(done, 0u);  // nothing to read out there
  ASSERT_EQ(dos.Write(h, "z", 1, done), 0);
  dos.Close(h);
  // Writing at position 5 fills positions 2 to 4 with zero bytes, giving six bytes in all.
  EXPECT_EQ(ReadHostFile(C("f.bin")), std::string("ab\0\0\0z", 6));
}

TEST_F(DosFiles, SeekErrors) {
  WriteHostFile(C("f.bin"), "abc");
  int16_t h = -1;
  ASSERT_EQ(dos.Open("C:\\F.BIN", kAccessRead, h), 0);
  uint32_t pos = 77;
  // For a three-byte file, -4 from the end lands before the start, so the seek fails.
  EXPECT_NE(dos.Seek(h, -4, kSeekEnd, pos), 0);
  EXPECT_NE(dos.Seek(h, -1, kSeekSet, pos), 0);
  // Only origins 0 to 2 are accepted; 3 is refused as an invalid function.
  EXPECT_EQ(dos.Seek(h, 0, 3, pos), kErrInvalidFunction);
  // None of the failed seeks writes pos.
  EXPECT_EQ(pos, 77u);
  EXPECT_EQ(dos.Seek(h, 0, kSeekCurrent, pos), 0);
  EXPECT_EQ(pos, 0u);  // a failed seek leaves the position alone
  EXPECT_EQ(dos.Seek(999, 0, kSeekSet, pos), kErrInvalidHandle);
  dos.Close(h);
}

TEST_F(DosFiles, AccessModesAreEnforced) {
  WriteHostFile(C("f.bin"), "abc");
  int16_t r = -1, w = -1;
  ASSERT_EQ(dos.Open("C:\\F.BIN", kAccessRead | kShareDenyNone, r), 0);
  ASSERT_EQ(dos.Open("C:\\F.BIN", kAccessWrite | kShareDenyNone, w), 0);
  uint32_t done = 0;
  char buf[3];
  // The handle opened for reading cannot write, and the handle opened for writing cannot read.
  EXPECT_EQ(dos.Write(r, "x", 1, done), kErrAccessDenied);
  EXPECT_EQ(dos.Read(w, buf, 3, done), kErrAccessDenied);
  dos.Close(r);
  dos.Close(w);
  struct Case {
    uint8_t mode;
    uint16_t error;
  } bad[] = {{0x03, kErrInvalidAccess},
             {0x07, kErrInvalidAccess},
             {0x50, kErrInvalidAccess},
             {0x08, kErrInvalidAccess}};
  // Each of these mode bytes is refused before any file is touched.
  for (const auto& c : bad) EXPECT_EQ(dos.Open("C:\\F.BIN", c.mode, r), c.error) << int(c.mode);
}

TEST_F(DosFiles, SharingModes) {
  WriteHostFile(C("f.bin"), "abc");
  struct Case {
    uint8_t first, second;
    bool secondOpens;
  } cases[] = {
      {kAccessRead | kShareDenyNone, kAccessRead | kShareDenyNone, true},
      {kAccessRead | kShareDenyNone, kAccessReadWrite | kShareDenyNone, true},
      {kAccessReadWrite | kShareDenyAll, kAccessRead | kShareDenyNone, false},
      {kAccessRead | kShareDenyNone, kAccessReadWrite | kShareDenyAll, false},
      {kAccessRead | kShareDenyWrite, kAccessRead | kShareDenyNone, false},
      {kAccessRead | kShareCompat, kAccessRead | kShareDenyRead, true},
  };
  // Each case opens the first handle, tries the second, then closes both, so no case sees the
  // locks of another.
  for (const auto& c : cases) {
    int16_t a = -1, b = -1;
    ASSERT_EQ(dos.Open("C:\\F.BIN", c.first, a), 0);
    // Compat on the first handle lets a deny-read second open through. Deny-all or deny-write on
    // either side blocks it.
    const uint16_t rc = dos.Open("C:\\F.BIN", c.second, b);
    EXPECT_EQ(rc, c.secondOpens ? 0 : kErrSharingViolation) << int(c.first) << "/" << int(c.second);
    if (rc == 0) dos.Close(b);
    dos.Close(a);
  }
  // A create meets the lock too, and does not cut the locked file first.
  int16_t a = -1, b = -1;
  ASSERT_EQ(dos.Open("C:\\F.BIN", kAccessReadWrite | kShareDenyAll, a), 0);
  // The create fails with a sharing violation and leaves the file uncut, as the content check
  // below shows.
  EXPECT_EQ(dos.Create("C:\\F.BIN", kAttrArchive, b), kErrSharingViolation);
  dos.Close(a);
  EXPECT_EQ(ReadHostFile(C("f.bin")), "abc");
}

TEST_F(DosFiles, ReadOnlyFilesAreProtected) {
  WriteHostFile(C("ro.txt"), "keep");
  // Once read-only, the file refuses write opens, create and delete, but still opens for reading.
  ASSERT_EQ(dos.SetAttributes("C:\\RO.TXT", kAttrReadOnly | kAttrArchive), 0);
  int16_t h = -1;
  EXPECT_EQ(dos.Open("C:\\RO.TXT", kAccessReadWrite, h), kErrAccessDenied);
  EXPECT_EQ(dos.Open("C:\\RO.TXT", kAccessWrite, h), kErrAccessDenied);
  EXPECT_EQ(dos.Create("C:\\RO.TXT", kAttrArchive, h), kErrAccessDenied);
  EXPECT_EQ(dos.Delete("C:\\RO.TXT"), kErrAccessDenied);
  ASSERT_EQ(dos.Open("C:\\RO.TXT", kAccessRead, h), 0);
  dos.Close(h);
  EXPECT_EQ(ReadHostFile(C("ro.txt")), "keep");
}

TEST_F(DosFiles, CreateWithReadOnlyAttributeStillWritesThroughItsHandle) {
  int16_t h = -1;
  // Only the attribute is stored as read-only. The handle returned by Create can still write.
  ASSERT_EQ(dos.Create("C:\\RO.NEW", kAttrReadOnly | kAttrArchive, h), 0);
  uint32_t done = 0;
  EXPECT_EQ(dos.Write(h, "data", 4, done), 0);
  EXPECT_EQ(done, 4u);
  dos.Close(h);
  uint8_t attr = 0;
  ASSERT_EQ(dos.GetAttributes("C:\\RO.NEW", attr), 0);
  EXPECT_EQ(attr, kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(ReadHostFile(C("RO.NEW")), "data");
}

TEST_F(DosFiles, HandlesRunOut) {
  WriteHostFile(C("f.bin"), "abc");
  std::vector<int16_t> handles;
  int16_t h = -1;
  uint16_t rc = 0;
  // The cap of 300 ends the loop even if opens never run out.
  while ((rc = dos.Open("C:\\F.BIN", kAccessRead | kShareDenyNone, h)) == 0 && handles.size() < 300)
    handles.push_back(h);
  EXPECT_EQ(rc, kErrTooManyOpenFiles);
  // The backend gives out 255 handles before it reports too many open files.
  EXPECT_EQ(handles.size(), 255u);
  EXPECT_EQ(dos.Close(handles[10]), 0);
  EXPECT_EQ(dos.Open("C:\\F.BIN", kAccessRead | kShareDenyNone, h), 0);
  EXPECT_EQ(h, handles[10]);  // the lowest free handle, as DOS gives it
  for (int16_t x : handles) dos.Close(x);
  uint32_t done = 0;
  // Handle 4 and -1 are not open, so Read and Write refuse them.
  EXPECT_EQ(dos.Read(4, &h, 1, done), kErrInvalidHandle);
  EXPECT_EQ(dos.Write(-1, &h, 1, done), kErrInvalidHandle);
}

TEST_F(DosFiles, DeleteRules) {
  WriteHostFile(C("f.txt"), "x");
  fs::create_directories(C("dir"));
  EXPECT_EQ(dos.Delete("C:\\F.TXT"), 0);
  EXPECT_FALSE(fs::exists(C("f.txt")));
  EXPECT_EQ(dos.Delete("C:\\F.TXT"), kErrFileNotFound);
  EXPECT_EQ(dos.Delete("C:\\NODIR\\F.TXT"), kErrPathNotFound);
  // Neither a directory nor the drive root can be removed with Delete.
  EXPECT_EQ(dos.Delete("C:\\DIR"), kErrAccessDenied);
  // The directory survives both refused deletes.
  EXPECT_EQ(dos.Delete("C:\\"), kErrAccessDenied);
  EXPECT_TRUE(fs::exists(C("dir")));
}

TEST_F(DosFiles, RenameRules) {
  WriteHostFile(C("a.txt"), "a");
  WriteHostFile(C("b.txt"), "b");
  fs::create_directories(C("sub"));
  struct Case {
    const char* from;
    const char* to;
    uint16_t error;
  } cases[] = {
      {"C:\\A.TXT", "C:\\B.TXT", kErrAccessDenied},  // an existing name is never replaced
      {"C:\\A.TXT", "C:\\b.txt", kErrAccessDenied},
      {"C:\\A.TXT", "D:\\A.TXT", kErrNotSameDevice},
      {"C:\\NONE.TXT", "C:\\X.TXT", kErrFileNotFound},
      {"C:\\A.TXT", "C:\\NODIR\\X.TXT", kErrPathNotFound},
      {"C:\\A.TXT", "C:\\SUB\\A2.TXT", 0},
      {"C:\\SUB\\A2.TXT", "C:\\A.VR", 0},
      {"C:\\SUB", "C:\\SUB2", 0},
  };
  // The cases run in order and depend on each other. A.TXT moves into SUB as A2.TXT, comes back as
  // A.VR, and then SUB itself is renamed. A rename onto D: is refused as a different device, and
  // B.TXT is never overwritten.
  for (const auto& c : cases) EXPECT_EQ(dos.Rename(c.from, c.to), c.error) << c.from << " " << c.to;
  EXPECT_EQ(ReadHostFile(C("A.VR")), "a");
  EXPECT_EQ(ReadHostFile(C("b.txt")), "b");
  EXPECT_TRUE(fs::is_directory(C("SUB2")));
  EXPECT_EQ(fx_.Get("C:\\A.VR"), "a");  // the cache knows about its own renames
  // After the rename, the old name no longer opens through the DOS.
  EXPECT_EQ(fx_.Get("C:\\A.TXT"), std::nullopt);
}

}  // namespace
}  // namespace ravex::platform::host
