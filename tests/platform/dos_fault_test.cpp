// FaultDos: failures, critical errors and short writes on demand in front of
// the real backend.
#include <gtest/gtest.h>

#include "dos_fixture.h"
#include "platform/testing/fault_dos.h"

namespace ravex::platform::testing {
namespace {

using host::DosFixture;

// Each test gets a FaultDos in front of a real host backend. C: is writable and holds f.txt with
// ten digits. D: is mounted read-only.
class DosFault : public ::testing::Test {
 protected:
  DosFault() {
    host::WriteHostFile(root_ / "f.txt", "0123456789");
    host::HostDosConfig cfg;
    // D: is marked read-only, so the backend raises its own write-protect critical error, which
    // TheHandlerAlsoReachesTheBackendsOwnCriticalErrors relies on.
    cfg.drives = {{'C', root_.string(), false}, {'D', roDir_.path().string(), true}};
    faults_ = std::make_unique<FaultDos>(host::MakeHostDos(memory_, cfg));
  }
  // The handler records each question in seen_ and answers with the entry at the number of
  // questions so far, held at the last entry. With {Retry, Fail}, question 1 gets answers[0]
  // (Retry), question 2 gets answers[1] (Fail), and question 3 gets answers[min(3,2)-1] (Fail
  // again).
  CriticalErrorHandler Answering(std::vector<CriticalAnswer> answers) {
    return [this, answers](uint8_t code, uint8_t flags, uint8_t drive) {
      seen_.push_back({code, flags, drive});
      return answers[std::min(seen_.size(), answers.size()) - 1];
    };
  }

  // dir_ is declared before root_, so it is constructed first; root_ reads dir_.path() during
  // member initialisation and would see nothing otherwise.
  host::TempDir dir_, roDir_;
  host::fs::path root_ = dir_.path();
  Memory memory_;
  std::unique_ptr<FaultDos> faults_;
  std::vector<std::array<uint8_t, 3>> seen_;
};

TEST_F(DosFault, FailAfterSomeCalls) {
  // after=1 lets the first open through, count=2 fails the next two, and the fourth open reaches
  // the backend again.
  faults_->Fail(DosOp::kOpen, kErrAccessDenied, /*after=*/1, /*count=*/2);
  std::vector<uint16_t> results;
  for (int i = 0; i < 4; ++i) {
    int16_t h = -1;
    const uint16_t rc = faults_->Open("C:\\F.TXT", kAccessRead | kShareDenyNone, h);
    results.push_back(rc);
    if (rc == 0) faults_->Close(h);
  }
  EXPECT_EQ(results, (std::vector<uint16_t>{0, kErrAccessDenied, kErrAccessDenied, 0}));
  // Calls counts every attempt, including the two that were failed by injection.
  EXPECT_EQ(faults_->Calls(DosOp::kOpen), 4);
  // Only the two successful opens were closed, so two closes are counted.
  EXPECT_EQ(faults_->Calls(DosOp::kClose), 2);
}

TEST_F(DosFault, AFailedCallDoesNothing) {
  faults_->Fail(DosOp::kDelete, kErrAccessDenied);
  // The injected failure stops the delete before the backend, so the host file survives.
  EXPECT_EQ(faults_->Delete("C:\\F.TXT"), kErrAccessDenied);
  EXPECT_TRUE(host::fs::exists(root_ / "f.txt"));
  faults_->Fail(DosOp::kRename, kErrAccessDenied);
  // Clear drops the pending rename fault, so the rename below reaches the backend and succeeds.
  faults_->Clear();
  EXPECT_EQ(faults_->Rename("C:\\F.TXT", "C:\\G.TXT"), 0);
}

TEST_F(DosFault, CriticalErrorsAskTheHandlerPerAttempt) {
  struct Case {
    std::vector<CriticalAnswer> answers;
    int attempts;
    uint16_t rc;
    std::size_t calls;
  } cases[] = {
      {{CriticalAnswer::kRetry, CriticalAnswer::kFail}, 3, kErrFail, 2},
      {{CriticalAnswer::kRetry}, 2, 0, 2},  // attempts used up: the real read runs
      {{CriticalAnswer::kIgnore}, 1, kErrGeneralFailure, 1},
      {{CriticalAnswer::kAbort}, 1, kErrFail, 1},
  };
  int16_t h = -1;
  ASSERT_EQ(faults_->Open("C:\\F.TXT", kAccessRead, h), 0);
  // The cases share one open handle; seen_ and the injected faults are reset for each case.
  for (const auto& c : cases) {
    seen_.clear();
    faults_->Clear();
    faults_->SetCriticalErrorHandler(Answering(c.answers));
    faults_->Critical(DosOp::kRead, kCritReadFault, 2, kCritAllowFail | kCritAllowRetry,
                      c.attempts);
    char buf[4] = {};
    uint32_t done = 0, pos = 0;
    // Rewinding lets a read that reaches the backend return all four bytes in every case.
    faults_->Seek(h, 0, kSeekSet, pos);
    EXPECT_EQ(faults_->Read(h, buf, 4, done), c.rc);
    // A read that ends in any error reports zero bytes done.
    EXPECT_EQ(done, c.rc ? 0u : 4u);
    ASSERT_EQ(seen_.size(), c.calls);
    // The handler receives the injected code, flags and drive exactly as they were passed to
    // Critical.
    EXPECT_EQ(seen_[0],
              (std::array<uint8_t, 3>{kCritReadFault, kCritAllowFail | kCritAllowRetry, 2}));
  }
  faults_->Close(h);
  // Without a handler a critical error fails.
  faults_->SetCriticalErrorHandler({});
  faults_->Critical(DosOp::kDelete, kCritNotReady, 2, kCritAllowFail);
  // The second delete below succeeds, so this injected critical error is spent after a single
  // attempt.
  EXPECT_EQ(faults_->Delete("C:\\F.TXT"), kErrFail);
  EXPECT_EQ(faults_->Delete("C:\\F.TXT"), 0);
}

TEST_F(DosFault, ShortWrite) {
  int16_t h = -1;
  ASSERT_EQ(faults_->Create("C:\\OUT.BIN", kAttrArchive, h), 0);
  // after=1 keeps the first write whole and cuts the second to three bytes. The third write is
  // whole again.
  faults_->ShortWrite(3, /*after=*/1);
  uint32_t done = 0;
  EXPECT_EQ(faults_->Write(h, "aaaa", 4, done), 0);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(faults_->Write(h, "bbbbbbbb", 8, done), 0);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(faults_->Write(h, "cc", 2, done), 0);
  EXPECT_EQ(done, 2u);
  faults_->ShortWrite(0);
  EXPECT_EQ(faults_->Write(h, "dd", 2, done), 0);
  EXPECT_EQ(done, 0u);  // a full disk takes nothing, and cuts nothing
  faults_->Close(h);
  // The file holds 4 + 3 + 2 = 9 bytes: aaaa, the first three b's, then cc; the zero-size write
  // added nothing.
  EXPECT_EQ(host::ReadHostFile(root_ / "OUT.BIN"), "aaaabbbcc");
}

TEST_F(DosFault, TheHandlerAlsoReachesTheBackendsOwnCriticalErrors) {
  faults_->SetCriticalErrorHandler(Answering({CriticalAnswer::kRetry, CriticalAnswer::kFail}));
  int16_t h = -1;
  // The handler answers Retry and then Fail to the backend's write-protect error, so it is asked
  // twice and the create returns kErrFail.
  EXPECT_EQ(faults_->Create("D:\\NEW.TXT", kAttrArchive, h), kErrFail);
  EXPECT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0][0], kCritWriteProtect);
  // D: is reported as drive 3, counting A: as 0.
  EXPECT_EQ(seen_[0][2], 3);
  // Installing a handler on the FaultDos also installs one on the wrapped backend.
  EXPECT_TRUE(static_cast<bool>(faults_->inner().GetCriticalErrorHandler()));
}

TEST_F(DosFault, FindFirstFailureLeavesNoSearchBehind) {
  FindState st;
  FindData fd;
  ASSERT_EQ(faults_->FindFirst("C:\\*.*", 0, st, fd), 0);
  faults_->Fail(DosOp::kFindFirst, kErrPathNotFound);
  EXPECT_EQ(faults_->FindFirst("C:\\*.*", 0, st, fd), kErrPathNotFound);
  // The failed FindFirst also ends the search that st held before, so FindNext finds nothing.
  EXPECT_EQ(faults_->FindNext(st, fd), kErrNoMoreFiles);
  faults_->Fail(DosOp::kFreeSpace, kErrInvalidDrive);
  FreeSpace f{};
  // The preset 8 shows that the failing call overwrites the field with 0xFFFF rather than leaving
  // it alone.
  f.sectorsPerCluster = 8;
  EXPECT_EQ(faults_->GetFreeSpace(3, f), kErrInvalidDrive);
  EXPECT_EQ(f.sectorsPerCluster, 0xFFFF);
}

}  // namespace
}  // namespace ravex::platform::testing
