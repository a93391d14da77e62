/*
 * These tests cover the runtime's file operations on the emulated DOS. Each operation returns 0 on
 * success and 1 on failure, and on a DOS failure it shows its own message once through
 * rt.showMessage, which the fixture records. Faults armed through tm.faults() make one chosen DOS
 * operation fail, so each message can be tied to its operation. Opening a missing file is silent,
 * and attribute queries on a missing file return -1. Clearing an attribute of a missing file
 * succeeds, while setting one fails with its message.
 */
#include "support/file_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/test_machine.h"

namespace ravex::support {
namespace {

using platform::testing::DosOp;
using platform::testing::TestMachine;

class FileOpsTest : public ::testing::Test {
 protected:
  // Unlike the restore fixture, every message here is answered with 1.
  FileOpsTest() : rt(tm.machine()) {
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
  }

  // A file with the given bytes, written through DOS itself.
  void MakeFile(const std::string& path, const std::string& bytes) {
    int16_t h = -1;
    ASSERT_EQ(0, CreateForWrite(rt, path, h));
    ASSERT_EQ(0, WriteExact(rt, h, bytes.data(), static_cast<uint32_t>(bytes.size())));
    CloseFile(rt, h);
  }
  // LengthOf returns -2 when the open fails, and -1 when GetFileLength leaves len untouched.
  int32_t LengthOf(const std::string& path) {
    int16_t h = -1;
    if (OpenForRead(rt, path, h) != 0) return -2;
    int32_t len = -1;
    GetFileLength(rt, h, len);
    CloseFile(rt, h);
    return len;
  }

  TestMachine tm;
  Runtime rt;
  std::vector<int16_t> shown;
};

// OpenForRead resets the handle to -1 on failure. The other two opens fail at the attribute step
// before any open, so h keeps 7.
TEST_F(FileOpsTest, OpensOfMissingFilesAreSilent) {
  int16_t h = 7;
  EXPECT_EQ(1, OpenForRead(rt, "C:\\NONE.BIN", h));
  EXPECT_EQ(-1, h);
  // The attribute step fails first: the handle variable stays as it was.
  h = 7;
  EXPECT_EQ(1, OpenForModify(rt, "C:\\NONE.BIN", h));
  EXPECT_EQ(7, h);
  EXPECT_EQ(1, OpenForUpdate(rt, "C:\\NONE.BIN", h));
  EXPECT_EQ(7, h);
  EXPECT_TRUE(shown.empty());
}

// With the file present the attribute step passes, so the injected open failure reaches the
// handle, which becomes -1. Only OpenForModify reports it; OpenForUpdate fails quietly.
TEST_F(FileOpsTest, OpenForModifyShowsItsMessageOnlyWhenTheOpenFails) {
  MakeFile("C:\\A.BIN", "abc");
  tm.faults().Fail(DosOp::kOpen, platform::kErrAccessDenied);
  int16_t h = 7;
  EXPECT_EQ(1, OpenForModify(rt, "C:\\A.BIN", h));
  EXPECT_EQ(-1, h);
  EXPECT_EQ(std::vector<int16_t>{kMsgOpenForModify}, shown);

  shown.clear();
  tm.faults().Fail(DosOp::kOpen, platform::kErrAccessDenied);
  EXPECT_EQ(1, OpenForUpdate(rt, "C:\\A.BIN", h));
  EXPECT_EQ(-1, h);
  EXPECT_TRUE(shown.empty());
}

// Hidden and read-only are cleared, leaving archive only. Writing "xy" at the start overwrites
// without truncating, so the length stays 3, and CloseFile resets the handle to -1.
TEST_F(FileOpsTest, OpenForUpdateLeavesTheFileArchiveOnly) {
  MakeFile("C:\\A.BIN", "abc");
  ASSERT_EQ(0,
            rt.dos().SetAttributes("C:\\A.BIN", platform::kAttrHidden | platform::kAttrReadOnly));
  int16_t h = -1;
  ASSERT_EQ(0, OpenForUpdate(rt, "C:\\A.BIN", h));
  EXPECT_EQ(0, WriteExact(rt, h, "xy", 2));
  CloseFile(rt, h);
  EXPECT_EQ(-1, h);
  EXPECT_EQ(platform::kAttrArchive, GetAttributes(rt, "C:\\A.BIN"));
  EXPECT_EQ(3, LengthOf("C:\\A.BIN"));
}

// Creating over a read-only file succeeds silently and truncates it to 0 bytes; only the archive
// bit remains.
TEST_F(FileOpsTest, CreateForWriteTruncatesAReadOnlyFile) {
  MakeFile("C:\\A.BIN", "abcdef");
  ASSERT_EQ(0, SetReadOnly(rt, "C:\\A.BIN"));
  int16_t h = -1;
  ASSERT_EQ(0, CreateForWrite(rt, "C:\\A.BIN", h));
  CloseFile(rt, h);
  EXPECT_EQ(0, LengthOf("C:\\A.BIN"));
  EXPECT_EQ(platform::kAttrArchive, GetAttributes(rt, "C:\\A.BIN"));
  EXPECT_TRUE(shown.empty());
}

// The ops are stored as std::function so that each one can be compared with its expected result
// and exact message list.
TEST_F(FileOpsTest, AttributeChangesOnAMissingFile) {
  struct Case {
    const char* what;
    std::function<int16_t(Runtime&, std::string_view)> op;
    int16_t result;
    std::vector<int16_t> messages;
  };
  const std::vector<Case> cases = {
      {"SetHidden", SetHidden, 1, {kMsgSetHidden}},
      {"ClearHidden", ClearHidden, 0, {}},
      {"SetReadOnly", SetReadOnly, 1, {kMsgSetReadOnly}},
      {"ClearReadOnly", ClearReadOnly, 0, {}},
      {"IsHidden", IsHidden, -1, {}},
      {"IsReadOnly", IsReadOnly, -1, {}},
      {"GetAttributes", GetAttributes, -1, {}},
      {"RemoveFile", RemoveFile, 1, {kMsgDelete}},
  };
  for (const auto& c : cases) {
    shown.clear();
    EXPECT_EQ(c.result, c.op(rt, "C:\\NONE.BIN")) << c.what;
    EXPECT_EQ(c.messages, shown) << c.what;
  }
}

// Each bit is added and removed without disturbing the others, and the archive bit from creation
// stays throughout.
TEST_F(FileOpsTest, AttributeBitsAreAddedAndRemovedAlone) {
  MakeFile("C:\\A.BIN", "x");
  const std::string p = "C:\\A.BIN";
  EXPECT_EQ(0, IsHidden(rt, p));
  EXPECT_EQ(0, SetHidden(rt, p));
  EXPECT_EQ(0, SetReadOnly(rt, p));
  EXPECT_EQ(1, IsHidden(rt, p));
  EXPECT_EQ(1, IsReadOnly(rt, p));
  EXPECT_EQ(platform::kAttrArchive | platform::kAttrHidden | platform::kAttrReadOnly,
            GetAttributes(rt, p));
  EXPECT_EQ(0, ClearHidden(rt, p));
  EXPECT_EQ(platform::kAttrArchive | platform::kAttrReadOnly, GetAttributes(rt, p));
  EXPECT_EQ(0, ClearReadOnly(rt, p));
  EXPECT_EQ(platform::kAttrArchive, GetAttributes(rt, p));
  EXPECT_TRUE(shown.empty());
}

// From 15 only 5 of the 20 bytes remain, so a 12-byte read is short and fails with kMsgRead.
// ReadExactQuiet fails the same way but adds no message. From 8, exactly 12 bytes remain and the
// read succeeds.
TEST_F(FileOpsTest, ShortReadsFail) {
  MakeFile("C:\\A.BIN", "0123456789ABCDEFGHIJ");
  int16_t h = -1;
  ASSERT_EQ(0, OpenForRead(rt, "C:\\A.BIN", h));
  ASSERT_EQ(0, SeekTo(rt, h, 15));
  char buf[12];
  EXPECT_EQ(1, ReadExact(rt, h, buf, 12));
  EXPECT_EQ(std::vector<int16_t>{kMsgRead}, shown);
  ASSERT_EQ(0, SeekTo(rt, h, 15));
  EXPECT_EQ(1, ReadExactQuiet(rt, h, buf, 12));
  EXPECT_EQ(std::vector<int16_t>{kMsgRead}, shown);
  ASSERT_EQ(0, SeekTo(rt, h, 8));
  EXPECT_EQ(0, ReadExact(rt, h, buf, 12));
  EXPECT_EQ(0, std::memcmp(buf, "89ABCDEFGHIJ", 12));
  CloseFile(rt, h);
}

// The seek to 100 alone does not grow the file. The zero-length write at position 4 sets the
// length to 4, as a DOS write of zero bytes does.
TEST_F(FileOpsTest, SeekBeyondTheEndThenAnEmptyWriteSetsTheLength) {
  MakeFile("C:\\A.BIN", "0123456789");
  int16_t h = -1;
  ASSERT_EQ(0, OpenForUpdate(rt, "C:\\A.BIN", h));
  EXPECT_EQ(0, SeekTo(rt, h, 100));
  EXPECT_EQ(0, SeekTo(rt, h, 4));
  EXPECT_EQ(0, WriteExact(rt, h, nullptr, 0));
  int32_t len = 0;
  ASSERT_EQ(0, GetFileLength(rt, h, len));
  EXPECT_EQ(4, len);
  CloseFile(rt, h);
  EXPECT_EQ(4, LengthOf("C:\\A.BIN"));
  EXPECT_TRUE(shown.empty());
}

// GetFileLength moves the position to find the end, then puts it back. The next read therefore
// still gets '3', the byte at 3.
TEST_F(FileOpsTest, GetFileLengthKeepsThePosition) {
  MakeFile("C:\\A.BIN", "0123456789");
  int16_t h = -1;
  ASSERT_EQ(0, OpenForRead(rt, "C:\\A.BIN", h));
  ASSERT_EQ(0, SeekTo(rt, h, 3));
  int32_t len = 0;
  ASSERT_EQ(0, GetFileLength(rt, h, len));
  EXPECT_EQ(10, len);
  char c = 0;
  ASSERT_EQ(0, ReadExact(rt, h, &c, 1));
  EXPECT_EQ('3', c);
  CloseFile(rt, h);
}

TEST_F(FileOpsTest, FileStampRoundTrip) {
  MakeFile("C:\\A.BIN", "x");
  int16_t h = -1;
  ASSERT_EQ(0, OpenForUpdate(rt, "C:\\A.BIN", h));
  // The first word packs a time and the second a date in the DOS layouts: hour in bits 11-15,
  // minute in 5-10 and two-second units in 0-4; years since 1980 in 9-15, then month and day.
  const FileStamp want{0x6000 | (30 << 5) | 10, ((1995 - 1980) << 9) | (6 << 5) | 15};
  ASSERT_EQ(0, SetFileStamp(rt, h, want));
  CloseFile(rt, h);
  ASSERT_EQ(0, OpenForRead(rt, "C:\\A.BIN", h));
  FileStamp got;
  ASSERT_EQ(0, GetFileStamp(rt, h, got));
  EXPECT_EQ(want, got);
  CloseFile(rt, h);
}

// Each operation shows its own message once when DOS fails it.
TEST_F(FileOpsTest, DosFailuresShowTheOperationsMessage) {
  // Each case opens a fresh handle before arming its fault, so the fault hits only the call under
  // test. The fault is then cleared so the close succeeds.
  MakeFile("C:\\A.BIN", "0123456789");
  struct Case {
    const char* what;
    DosOp op;
    std::function<int16_t(int16_t h)> call;
    int16_t message;
  };
  char buf[4];
  FileStamp stamp;
  int32_t len = 0;
  // The length case fails the seek that GetFileLength uses, yet expects kMsgFileLength rather than
  // kMsgSeek. The clear-hidden and clear-read-only cases fail here on a present file, although on
  // a missing file they return 0.
  const std::vector<Case> cases = {
      {"length", DosOp::kSeek, [&](int16_t h) { return GetFileLength(rt, h, len); },
       kMsgFileLength},
      {"get stamp", DosOp::kGetFileTime, [&](int16_t h) { return GetFileStamp(rt, h, stamp); },
       kMsgGetStamp},
      {"set stamp", DosOp::kSetFileTime, [&](int16_t h) { return SetFileStamp(rt, h, stamp); },
       kMsgSetStamp},
      {"read", DosOp::kRead, [&](int16_t h) { return ReadExact(rt, h, buf, 4); }, kMsgRead},
      {"write", DosOp::kWrite, [&](int16_t h) { return WriteExact(rt, h, "ab", 2); }, kMsgWrite},
      {"seek", DosOp::kSeek, [&](int16_t h) { return SeekTo(rt, h, 2); }, kMsgSeek},
      {"create", DosOp::kCreate,
       [&](int16_t) {
         // h2 starts at 5, and the lambda returns 99 unless the failed create also reset h2 to -1.
         int16_t h2 = 5;
         const int16_t r = CreateForWrite(rt, "C:\\B.BIN", h2);
         return h2 == -1 ? r : int16_t{99};
       },
       kMsgOpenForWrite},
      {"set hidden", DosOp::kSetAttributes, [&](int16_t) { return SetHidden(rt, "C:\\A.BIN"); },
       kMsgSetHidden},
      {"clear hidden", DosOp::kSetAttributes, [&](int16_t) { return ClearHidden(rt, "C:\\A.BIN"); },
       kMsgClearHidden},
      {"set read-only", DosOp::kSetAttributes,
       [&](int16_t) { return SetReadOnly(rt, "C:\\A.BIN"); }, kMsgSetReadOnly},
      {"clear read-only", DosOp::kSetAttributes,
       [&](int16_t) { return ClearReadOnly(rt, "C:\\A.BIN"); }, kMsgClearReadOnly},
      {"remove", DosOp::kDelete, [&](int16_t) { return RemoveFile(rt, "C:\\A.BIN"); }, kMsgDelete},
  };
  for (const auto& c : cases) {
    int16_t h = -1;
    ASSERT_EQ(0, OpenForUpdate(rt, "C:\\A.BIN", h)) << c.what;
    shown.clear();
    tm.faults().Fail(c.op, platform::kErrAccessDenied);
    EXPECT_EQ(1, c.call(h)) << c.what;
    EXPECT_EQ(std::vector<int16_t>{c.message}, shown) << c.what;
    tm.faults().Clear();
    CloseFile(rt, h);
  }
}

// The disk takes only 3 of the 6 bytes. WriteExact treats this short count as a failure and shows
// kMsgWrite, even without a DOS error.
TEST_F(FileOpsTest, AFullDiskIsAFailedWrite) {
  int16_t h = -1;
  ASSERT_EQ(0, CreateForWrite(rt, "C:\\A.BIN", h));
  tm.faults().ShortWrite(3);
  EXPECT_EQ(1, WriteExact(rt, h, "abcdef", 6));
  EXPECT_EQ(std::vector<int16_t>{kMsgWrite}, shown);
  CloseFile(rt, h);
}

}  // namespace
}  // namespace ravex::support
