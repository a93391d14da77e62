// Critical errors: write protection on ",ro" drives and drives that are not
// ready, answered through the installed INT 24h handler.
#include <gtest/gtest.h>

#include <functional>

#include "dos_fixture.h"
#include "platform/host/host_dos_impl.h"

namespace ravex::platform::host {
namespace {

// One handler invocation as recorded: the critical error code, the flags byte of allowed answers
// and the zero-based drive number; defaulted equality lets a whole sequence of calls be compared
// in one EXPECT_EQ.
struct Call {
  uint8_t code, flags, drive;
  friend bool operator==(const Call&, const Call&) = default;
};

// Answers from a script (the last answer repeats) and records every call.
struct ScriptedHandler {
  std::vector<CriticalAnswer> answers;
  std::vector<Call> calls;
  std::function<void()> onCall;
  CriticalErrorHandler Handler() {
    // The lambda captures this, so the ScriptedHandler must outlive every use of the installed
    // handler; the call is recorded before onCall runs, so calls.size() already counts it.
    return [this](uint8_t code, uint8_t flags, uint8_t drive) {
      calls.push_back({code, flags, drive});
      if (onCall) onCall();
      // The index is clamped to the script's last entry: with answers {Retry, Fail} the first call
      // gets Retry, the second and every later one Fail.
      const std::size_t i = std::min(calls.size(), answers.size()) - 1;
      return answers[i];
    };
  }
};

// A write critical error carries the write bit plus permission to answer Fail, Retry or Ignore;
// kReadFlags is the same set without the write bit.
constexpr uint8_t kWriteFlags = kCritWrite | kCritAllowFail | kCritAllowRetry | kCritAllowIgnore;
constexpr uint8_t kReadFlags = kCritAllowFail | kCritAllowRetry | kCritAllowIgnore;

class DosCritical : public ::testing::Test {
 protected:
  DosCritical() {
    WriteHostFile(fx_.Root('A') / "file.txt", "floppy");
    WriteHostFile(fx_.Root('A') / "bootsect.bin", std::string(512, 'B'));
  }
  // A: with its second field true is the write-protected drive and E: with its third field true is
  // the not-ready one, as the tests below show; the version is 7.10 and A: is the boot drive.
  DosFixture fx_{{{'A', true}, {'C'}, {'E', false, true}}, {7, 10}, 'A'};
  // fx_ is declared before dos, so the fixture exists when the reference is bound to its Dos.
  Dos& dos = fx_.dos();
  ScriptedHandler h_;
};

using Op = std::function<uint16_t(Dos&)>;

TEST_F(DosCritical, WritesOnAWriteProtectedDriveAskRetryThenFail) {
  int16_t writeHandle = -1, readHandle = -1;
  // Both handles are opened before any handler is installed; protection is met only when something
  // is changed.
  ASSERT_EQ(dos.Open("A:\\FILE.TXT", kAccessReadWrite, writeHandle), 0);  // DOS lets it open
  ASSERT_EQ(dos.Open("A:\\FILE.TXT", kAccessRead | kShareDenyNone, readHandle), 0);
  uint32_t done = 0;
  const struct {
    const char* name;
    Op op;
  } cases[] = {
      {"create",
       [](Dos& d) {
         int16_t h;
         return d.Create("A:\\NEW.TXT", kAttrArchive, h);
       }},
      {"write", [&](Dos& d) { return d.Write(writeHandle, "x", 1, done); }},
      {"truncate", [&](Dos& d) { return d.Write(writeHandle, "", 0, done); }},
      {"delete", [](Dos& d) { return d.Delete("A:\\FILE.TXT"); }},
      {"rename", [](Dos& d) { return d.Rename("A:\\FILE.TXT", "A:\\F.TXT"); }},
      {"set attributes", [](Dos& d) { return d.SetAttributes("A:\\FILE.TXT", kAttrHidden); }},
      {"set file time", [&](Dos& d) { return d.SetFileTime(readHandle, 0, 0x21); }},
  };
  for (const auto& c : cases) {
    // A fresh script per case: Retry makes the check run again and ask again, then Fail ends it,
    // so each operation gives exactly two calls with code 0 on drive 0 (A:).
    ScriptedHandler h{{CriticalAnswer::kRetry, CriticalAnswer::kFail}};
    dos.SetCriticalErrorHandler(h.Handler());
    EXPECT_EQ(c.op(dos), kErrFail) << c.name;
    EXPECT_EQ(h.calls, (std::vector<Call>{{0, kWriteFlags, 0}, {0, kWriteFlags, 0}})) << c.name;
  }
  dos.Close(writeHandle);
  dos.Close(readHandle);
  // After every refused operation the host file and its directory are as they were.
  EXPECT_EQ(ReadHostFile(fx_.Root('A') / "file.txt"), "floppy");
  EXPECT_FALSE(fs::exists(fx_.Root('A') / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(fx_.Root('A') / "F.TXT"));
}

TEST_F(DosCritical, IgnoreNeverTurnsAFailedWriteIntoSuccess) {
  ScriptedHandler h{{CriticalAnswer::kIgnore}};
  dos.SetCriticalErrorHandler(h.Handler());
  int16_t handle = -1;
  // Ignore still reports kErrWriteProtect, and the refused write sets done to zero from its
  // starting value of 99.
  EXPECT_EQ(dos.Create("A:\\NEW.TXT", kAttrArchive, handle), kErrWriteProtect);
  ASSERT_EQ(dos.Open("A:\\FILE.TXT", kAccessWrite, handle), 0);
  uint32_t done = 99;
  EXPECT_EQ(dos.Write(handle, "xyz", 3, done), kErrWriteProtect);
  EXPECT_EQ(done, 0u);
  dos.Close(handle);
  EXPECT_EQ(h.calls.size(), 2u);
}

TEST_F(DosCritical, WithoutAHandlerEveryCriticalErrorFails) {
  // No handler is installed here, so the delete on A: and free space for drive 5 (E:, counted from
  // one with 0 as the default) fail at once with kErrFail.
  EXPECT_EQ(dos.Delete("A:\\FILE.TXT"), kErrFail);
  FreeSpace fs{};
  EXPECT_EQ(dos.GetFreeSpace(5, fs), kErrFail);
  // On failure sectorsPerCluster becomes 0xFFFF, the value function 36h returns in AX for an
  // error.
  EXPECT_EQ(fs.sectorsPerCluster, 0xFFFF);
}

TEST_F(DosCritical, ReadingAWriteProtectedDriveIsFine) {
  dos.SetCriticalErrorHandler(h_.Handler());
  EXPECT_EQ(fx_.Get("A:\\FILE.TXT"), "floppy");
  uint8_t attr = 0;
  EXPECT_EQ(dos.GetAttributes("A:\\FILE.TXT", attr), 0);
  FindState st;
  FindData fd;
  EXPECT_EQ(dos.FindFirst("A:\\*.*", 0, st, fd), 0);
  std::array<uint8_t, 512> sector{};
  // Drive 0 sector 0 is A:'s boot sector, served from the bootsect.bin of 512 'B' bytes written in
  // the constructor.
  EXPECT_EQ(dos.AbsoluteRead(0, 0, sector), 0);
  EXPECT_EQ(sector[511], 'B');
  // A missing file is found missing before anything is written.
  EXPECT_EQ(dos.Delete("A:\\NONE.TXT"), kErrFileNotFound);
  // None of the reads, nor the delete of a missing file, reached the handler.
  EXPECT_TRUE(h_.calls.empty());
}

TEST_F(DosCritical, ANotReadyDriveRaisesCode2OnEveryAccess) {
  FindState st;
  FindData fd;
  FreeSpace free{};
  ExtFreeSpace ext{};
  uint8_t attr = 0;
  const struct {
    const char* name;
    Op op;
    uint8_t flags;
  } cases[] = {
      {"open",
       [](Dos& d) {
         int16_t h;
         return d.Open("E:\\X.TXT", kAccessRead, h);
       },
       kReadFlags},
      {"create",
       [](Dos& d) {
         int16_t h;
         return d.Create("E:\\X.TXT", kAttrArchive, h);
       },
       kReadFlags},
      {"attributes", [&](Dos& d) { return d.GetAttributes("E:\\X.TXT", attr); }, kReadFlags},
      {"find", [&](Dos& d) { return d.FindFirst("E:\\*.*", 0, st, fd); }, kReadFlags},
      {"free space", [&](Dos& d) { return d.GetFreeSpace(5, free); }, kReadFlags},
      {"ext free space", [&](Dos& d) { return d.GetExtFreeSpace("E:\\", ext); }, kReadFlags},
      {"delete", [](Dos& d) { return d.Delete("E:\\X.TXT"); }, kReadFlags},
  };
  for (const auto& c : cases) {
    ScriptedHandler h{{CriticalAnswer::kRetry, CriticalAnswer::kIgnore}};
    dos.SetCriticalErrorHandler(h.Handler());
    EXPECT_EQ(c.op(dos), kErrNotReady) << c.name;
    // Reading and writing operations alike are reported with the read flags, code 2 and drive 4
    // (E:); Retry then Ignore still ends in kErrNotReady.
    EXPECT_EQ(h.calls, (std::vector<Call>{{2, c.flags, 4}, {2, c.flags, 4}})) << c.name;
  }
}

// INT 25h and 26h hand their errors back in AX; the handler never hears of
// them, so that a write test of a protected floppy is silent.
TEST_F(DosCritical, AbsoluteDiskAccessGivesItsErrorsStraightBack) {
  ScriptedHandler h{{CriticalAnswer::kFail}};
  dos.SetCriticalErrorHandler(h.Handler());
  std::array<uint8_t, 512> sector{};
  ASSERT_EQ(dos.AbsoluteRead(0, 0, sector), 0);
  // Drive numbers here count from zero: 0 is A: and 4 is E:.
  EXPECT_EQ(dos.AbsoluteWrite(0, 0, sector), kErrWriteProtect);
  EXPECT_EQ(dos.AbsoluteRead(4, 0, sector), kErrNotReady);
  EXPECT_EQ(dos.AbsoluteWrite(4, 0, sector), kErrNotReady);
  EXPECT_TRUE(h.calls.empty());
  EXPECT_EQ(ReadHostFile(fx_.Root('A') / "bootsect.bin"), std::string(512, 'B'));
}

TEST_F(DosCritical, RetryAfterTheDiskComesBackSucceeds) {
  // The user puts the disk in and answers Retry.
  ScriptedHandler h{{CriticalAnswer::kRetry}};
  // onCall runs inside the first handler call, so the file exists before Retry repeats the open
  // and one call is enough.
  h.onCall = [&] { WriteHostFile(fx_.Root('E') / "x.txt", "back"); };
  dos.SetCriticalErrorHandler(h.Handler());
  EXPECT_EQ(fx_.Get("E:\\X.TXT"), "back");
  EXPECT_EQ(h.calls.size(), 1u);
}

TEST_F(DosCritical, FailingHandlerOnAReadOnlyDriveLeavesHandleUntouched) {
  ScriptedHandler h{{CriticalAnswer::kFail}};
  dos.SetCriticalErrorHandler(h.Handler());
  int16_t handle = 1234;
  EXPECT_EQ(dos.Create("A:\\NEW.TXT", kAttrArchive, handle), kErrFail);
  // A failed Create leaves its output handle as it was, so the sentinel 1234 survives.
  EXPECT_EQ(handle, 1234);
}

TEST(DosHostErrors, HostErrorsBecomeDosErrorsOrCriticalErrors) {
  struct Case {
    int err;
    bool write;
    std::optional<uint8_t> critical;
    uint16_t error;
  } cases[] = {
      {EIO, false, kCritReadFault, 0},
      {EIO, true, kCritWriteFault, 0},
      {EROFS, true, kCritWriteProtect, 0},
      {ENOENT, false, std::nullopt, kErrFileNotFound},
      {ENOTDIR, false, std::nullopt, kErrPathNotFound},
      {ENAMETOOLONG, false, std::nullopt, kErrPathNotFound},
      {EACCES, true, std::nullopt, kErrAccessDenied},
      {EEXIST, true, std::nullopt, kErrAccessDenied},
      {EMFILE, false, std::nullopt, kErrTooManyOpenFiles},
      {EWOULDBLOCK, false, std::nullopt, kErrSharingViolation},
  };
  for (const auto& c : cases) {
    // OutcomeOfErrno turns an errno plus whether the access wrote into either a critical error
    // code or a plain DOS error; in each case here the error is 0 whenever a critical code is
    // expected.
    const Outcome o = OutcomeOfErrno(c.err, c.write);
    EXPECT_EQ(o.critical, c.critical) << c.err;
    EXPECT_EQ(o.error, c.error) << c.err;
    if (o.critical) {
      // EROFS is reported as a write critical error even when the call is not flagged as a write.
      EXPECT_EQ(o.write, c.write || c.err == EROFS) << c.err;
    }
  }
}

}  // namespace
}  // namespace ravex::platform::host
