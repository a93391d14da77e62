// Closing the TransferFile in its three modes, skipping declined requests,
// and the attributes the file had.
#include "transfer_fixture.h"

namespace ravex::transfer::testing {
namespace {

using ravex::testing::ProcessedHeader;

// Writer arguments are the base and current states, as OpenResults shows. Two batches are followed
// by two requests, so the requests sit at the end of the file where a cut can remove them.
TransferBytes BatchesAndRequests() {
  return TransferWriter(7, 9)
      .Batch()
      .Item('A', "C:\\A.COM", 1)
      .End()
      .Batch()
      .Item('D', "C:\\B.COM")
      .End()
      .Request()
      .Item('U', "C:\\A.COM")
      .End()
      .Request()
      .Item('U', "C:\\C.COM")
      .End()
      .Bytes();
}

// Length of the same file without its two requests, which is where kCutRequests should end the
// file.
std::size_t BatchesLength() {
  return TransferWriter(7, 9)
      .Batch()
      .Item('A', "C:\\A.COM", 1)
      .End()
      .Batch()
      .Item('D', "C:\\B.COM")
      .End()
      .Bytes()
      .size();
}

// Reads commands to end of file and skips each item list. A failed assertion returns only from
// this helper, so the calling test continues.
void ReadAll(TransferReader& tr) {
  for (;;) {
    const int16_t c = RCMD(tr);
    if (c == kEndOfFile) return;
    ASSERT_TRUE(c == kCmdBatch || c == kCmdRequest) << c;
    ASSERT_EQ(0, SkipItemList(tr));
  }
}

// The expected contents show how each mode behaves: kMarkProcessed reduces the file to
// ProcessedHeader(9) whether or not anything was read, kLeaveUnchanged keeps every byte, and
// kCutRequests cuts only requests that were read.
TEST_F(TransferTest, CloseModes) {
  const TransferBytes file = BatchesAndRequests();
  TransferBytes processed = ProcessedHeader(9);
  TransferBytes cut(file.begin(), file.begin() + static_cast<long>(BatchesLength()));
  struct Case {
    int16_t mode;
    bool readFirst;
    TransferBytes expected;
  } cases[] = {
      {kMarkProcessed, true, processed}, {kMarkProcessed, false, processed},
      {kLeaveUnchanged, true, file},     {kCutRequests, true, cut},
      {kCutRequests, false, file},  // no request read yet: nothing to cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case starts again from the full file.
    Open(file);
    if (c.readFirst) ReadAll(tr);
    EXPECT_EQ(0, CloseTransferFile(tr, c.mode));
    EXPECT_EQ(c.expected, ReadDosFile(kTransferPath));
  }
  EXPECT_TRUE(shown.empty());
}

TEST_F(TransferTest, ReopeningResetsTheRequestCount) {
  Open(BatchesAndRequests());
  ReadAll(tr);
  // Both requests were read, so the count is 2.
  EXPECT_EQ(2, tr.requestCount);
  CloseTransferFile(tr, kLeaveUnchanged);
  ASSERT_EQ(TransferOpenResult::kOpened, OpenTransferFile(tr, kTransferPath));
  EXPECT_EQ(0, tr.requestCount);
  // The count is zero after reopening, so this cut removes nothing and the file stays whole.
  EXPECT_EQ(0, CloseTransferFile(tr, kCutRequests));
  EXPECT_EQ(BatchesAndRequests(), ReadDosFile(kTransferPath));
}

TEST_F(TransferTest, FailedMarkIsReportedAndTheFileStillClosed) {
  Open(BatchesAndRequests());
  // Every write now fails, so marking the file cannot succeed.
  tm.faults().Fail(platform::testing::DosOp::kWrite, platform::kErrWriteFault);
  // The failed mark gives 1 and shows message 209, but the file is still closed.
  EXPECT_EQ(1, CloseTransferFile(tr, kMarkProcessed));
  EXPECT_FALSE(tr.IsOpen());
  EXPECT_EQ(std::vector<int16_t>{209}, shown);
}

TEST_F(TransferTest, SkipRequestsCutsOnlyTrailingRequests) {
  Open(TransferWriter(7, 7)
           .Request()
           .Item('U', "C:\\A.COM")
           .End()
           .Request()
           .Item('U', "C:\\B.COM")
           .End()
           .Bytes());
  // A file that holds only requests is closed and marked processed, keeping base state 7.
  EXPECT_EQ(0, SkipRequests(tr));
  EXPECT_FALSE(tr.IsOpen());
  EXPECT_EQ(ProcessedHeader(7), ReadDosFile(kTransferPath));

  const TransferBytes mixed =
      TransferWriter(7, 7).Request().Item('U', "C:\\A.COM").End().Batch().End().Bytes();
  Open(mixed);
  // A batch after the request makes SkipRequests give -1 and leave the file open and untouched, so
  // the caller has to close it.
  EXPECT_EQ(-1, SkipRequests(tr));
  EXPECT_TRUE(tr.IsOpen());
  CloseTransferFile(tr, kLeaveUnchanged);
  EXPECT_EQ(mixed, ReadDosFile(kTransferPath));
  EXPECT_TRUE(shown.empty());
}

TEST_F(TransferTest, AttributesAroundOpenAndClose) {
  WriteDosFile(kTransferPath, TransferWriter(1, 1).Bytes());
  ASSERT_EQ(0, support::SetAttributes(
                   rt, kTransferPath,
                   platform::kAttrHidden | platform::kAttrReadOnly | platform::kAttrArchive));
  EXPECT_EQ(1, IsTransferFileHidden(rt, kTransferPath));
  ASSERT_EQ(TransferOpenResult::kOpened, OpenTransferFile(tr, kTransferPath));
  EXPECT_EQ(0, CloseTransferFile(tr, kMarkProcessed));
  // Read-only comes back by itself; hidden is the drive processing's business.
  EXPECT_EQ(1, support::IsReadOnly(rt, kTransferPath));
  EXPECT_EQ(0, IsTransferFileHidden(rt, kTransferPath));
  EXPECT_EQ(0, HideTransferFile(rt, kTransferPath));
  EXPECT_EQ(1, IsTransferFileHidden(rt, kTransferPath));
  EXPECT_EQ(-1, IsTransferFileHidden(rt, "C:\\NONE"));
}

}  // namespace
}  // namespace ravex::transfer::testing
