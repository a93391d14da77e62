// The ChangeList's operations and the folding of change batches into it.
#include <string>
#include <vector>

#include "maintenance/update_tables.h"
#include "maintenance_fixture.h"

namespace ravex::maintenance::testing {
namespace {

using transfer::TransferItem;

// Allocates the item from the given runtime's heap and sets only its kind, so its size stays 0,
// which is why the entry listings below show a trailing 0; the returned pointer holds the item
// until a list takes it.
transfer::TransferItemPtr Item(support::Runtime& rt, const std::string& name, char kind = 'A') {
  transfer::TransferItemPtr item = transfer::AllocateTransferItem(rt, name);
  item->kind = kind;
  return item;
}

// Inserts a new item; one the list refuses goes back to the heap.
int16_t Insert(ChangeList& list, const std::string& name, char kind = 'A') {
  // Built from list.rt so that the item comes from the same runtime heap the list later frees
  // into.
  transfer::TransferItemPtr item = Item(list.rt, name, kind);
  return ListInsert(list, item);
}

// Before ListOpen, every call that changes the list reports kListNotOpen, ListRewind counts 0 and
// ListFind finds nothing; after a successful open, a second ListOpen reports kListAlreadyOpen.
TEST_F(MaintenanceTest, ListOperationsAndCodes) {
  transfer::TransferItemPtr spare = Item(rt, "C:\\X");
  // Refused because the list is closed, spare is still held by the caller, so it can be inserted
  // again once the list is open.
  EXPECT_EQ(kListNotOpen, ListInsert(w.list, spare));
  EXPECT_EQ(kListNotOpen, ListRemoveCurrent(w.list));
  EXPECT_EQ(kListNotOpen, ListClear(w.list));
  EXPECT_EQ(0, ListRewind(w.list));
  EXPECT_EQ(nullptr, ListFind(w.list, *spare));

  ASSERT_EQ(kListDone, ListOpen(w.list));
  EXPECT_EQ(kListAlreadyOpen, ListOpen(w.list));
  // Unsigned byte order: 0xE0 after 'Z', a prefix before the longer name.
  for (const char* name : {"C:\\\xE0.COM", "C:\\B.COM", "C:\\A.COM", "C:\\A.COMX", "C:\\Z.COM"})
    ASSERT_EQ(kListDone, Insert(w.list, name));
  // C:\X goes in after the other five names, yet it lands between C:\B.COM and C:\Z.COM, as the
  // entry listing shows: insertion keeps the list sorted by name.
  EXPECT_EQ(kListDone, ListInsert(w.list, spare));
  EXPECT_FALSE(spare);  // the list has it now
  // Same name as spare but kind 'D': the duplicate check matches by name alone, and a refused item
  // stays with the caller (twin is still set), so it is released here by hand.
  transfer::TransferItemPtr twin = Item(rt, "C:\\X", 'D');
  EXPECT_EQ(kListDuplicate, ListInsert(w.list, twin));
  EXPECT_TRUE(twin);
  twin.Reset();
  EXPECT_EQ((std::vector<std::string>{"A C:\\A.COM 0", "A C:\\A.COMX 0", "A C:\\B.COM 0",
                                      "A C:\\X 0", "A C:\\Z.COM 0", "A C:\\\xE0.COM 0"}),
            ListEntries());

  // No entry is current yet, because only a successful ListFind makes one current; after
  // ListRemoveCurrent the current entry is gone again, so a second removal also reports
  // kListNoCurrent.
  EXPECT_EQ(kListNoCurrent, ListRemoveCurrent(w.list));
  // probe is a separate item that only shares the name, so ListFind matches by name rather than by
  // pointer.
  const transfer::TransferItemPtr probe = Item(rt, "C:\\B.COM");
  ASSERT_NE(nullptr, ListFind(w.list, *probe));
  EXPECT_EQ(kListDone, ListRemoveCurrent(w.list));
  EXPECT_EQ(nullptr, ListFind(w.list, *probe));
  EXPECT_EQ(kListNoCurrent, ListRemoveCurrent(w.list));
  // Six entries were inserted and C:\B.COM was removed, which leaves 5; ListRewind returns the
  // entry count.
  EXPECT_EQ(5, ListRewind(w.list));

  // Running out of memory for a node leaves the item with the caller.
  transfer::TransferItemPtr late = Item(rt, "C:\\LATE.COM");
  // Capping the heap at exactly what is in use makes the next allocation, the list node, fail.
  rt.heap().SetLimit(rt.heap().InUse());
  EXPECT_EQ(kListNoMemory, ListInsert(w.list, late));
  EXPECT_TRUE(late);
  // Lifts the cap again so that the later allocations in this test succeed.
  rt.heap().SetLimit(std::nullopt);
  late.Reset();

  // ListClear frees the nodes and the items they hold, so heap use drops below this snapshot, and
  // ListNext then yields nothing.
  const uint64_t before = rt.heap().InUse();
  EXPECT_EQ(kListDone, ListClear(w.list));
  EXPECT_LT(rt.heap().InUse(), before);
  EXPECT_EQ(nullptr, ListNext(w.list));
}

TEST_F(MaintenanceTest, ListErrorMessages) {
  // Reports each code from 1 to 6 once; shown records, in call order, the message ids the
  // fixture's showMessage received.
  for (int16_t code = 1; code <= 6; ++code) ReportListError(rt, code);
  EXPECT_EQ((std::vector<int16_t>{10, 11, 400, 12, 13, 14}), shown);
}

// Each case: batches in file order; the ChangeList they leave.
TEST_F(MaintenanceTest, BatchesFoldByTheStateTable) {
  using Batch = std::vector<std::pair<char, uint32_t>>;  // changes of C:\X.COM
  // Each case applies its batches, in order, to one open list. For example, {'D',0} followed by
  // {'A',7} leaves a single "U" entry of size 7: a deletion and a later addition fold into an
  // update that carries the last size.
  struct Case {
    std::vector<Batch> batches;
    std::vector<std::string> expected;
  } cases[] = {
      {{{{'A', 1}}, {{'D', 0}}}, {}},                 // came and went
      {{{{'D', 0}}, {{'A', 7}}}, {"U C:\\X.COM 7"}},  // went and came back
      {{{{'U', 3}}, {{'D', 4}}}, {"D C:\\X.COM 4"}},  // changed, then deleted
      {{{{'D', 0}}, {{'D', 0}}}, {"D C:\\X.COM 0"}},
      {{{{'A', 1}, {'U', 2}}}, {"A C:\\X.COM 2"}},  // within one batch too
      {{{{'D', 0}}, {{'U', 5}}}, {"U C:\\X.COM 5"}},
      {{{{'U', 1}}, {{'A', 6}}, {{'U', 9}}}, {"U C:\\X.COM 9"}},
  };
  for (const auto& c : cases) {
    // A fresh transfer file for each case, with one Batch…End block per batch; every item has the
    // same time 0x100 and date 0x200.
    TransferWriter tw(1, 2);
    for (const Batch& b : c.batches) {
      tw.Batch();
      for (auto [kind, size] : b) tw.Item(kind, "C:\\X.COM", size, 0x100, 0x200);
      tw.End();
    }
    // Writes the bytes to kTransferPath and opens w.reader on them.
    OpenTransfer(tw.Bytes());
    ListOpen(w.list);
    // RCMD reads the next command, which must be a batch; MergeChangeBatch then reads that batch's
    // items up to its end record and folds them into w.list, returning 0 on success.
    for (std::size_t i = 0; i < c.batches.size(); ++i) {
      ASSERT_EQ(transfer::kCmdBatch, transfer::RCMD(w.reader));
      ASSERT_EQ(0, MergeChangeBatch(w));
    }
    EXPECT_EQ(c.expected, ListEntries()) << ::testing::PrintToString(c.expected);
    // Empties the list and closes the transfer, so the next case starts from an empty list and its
    // own file.
    ListClear(w.list);
    transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
  }
  // None of these foldings shows a message.
  EXPECT_TRUE(shown.empty());
}

// An update stamped 0x1111/0x2222 followed by a deletion stamped 0x3333/0x4444 folds into one 'D'
// entry that carries the later time and date.
TEST_F(MaintenanceTest, DeletionKeepsTheNewStamp) {
  OpenTransfer(TransferWriter(1, 2)
                   .Batch()
                   .Item('U', "C:\\X.COM", 3, 0x1111, 0x2222)
                   .End()
                   .Batch()
                   .Item('D', "C:\\X.COM", 0, 0x3333, 0x4444)
                   .End()
                   .Bytes());
  ListOpen(w.list);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(transfer::kCmdBatch, transfer::RCMD(w.reader));
    ASSERT_EQ(0, MergeChangeBatch(w));
  }
  ASSERT_EQ(1, ListRewind(w.list));
  const TransferItem* item = ListNext(w.list);
  EXPECT_EQ('D', item->kind);
  EXPECT_EQ(0x3333, item->time);
  EXPECT_EQ(0x4444, item->date);
}

TEST_F(MaintenanceTest, NonExecutablesAreNotEnteredButTheirDeletionsAre) {
  // Of the A and U changes, only C:\RUN.BAT enters the list; C:\NOTES.TXT and C:\DATA.DAT do not,
  // while the deletion of C:\OLD.TXT is kept. Order is by name, not by file order.
  OpenTransfer(TransferWriter(1, 2)
                   .Batch()
                   .Item('A', "C:\\NOTES.TXT", 1)
                   .Item('U', "C:\\DATA.DAT", 1)
                   .Item('D', "C:\\OLD.TXT")
                   .Item('A', "C:\\RUN.BAT", 4)
                   .End()
                   .Bytes());
  ListOpen(w.list);
  ASSERT_EQ(transfer::kCmdBatch, transfer::RCMD(w.reader));
  ASSERT_EQ(0, MergeChangeBatch(w));
  EXPECT_EQ((std::vector<std::string>{"D C:\\OLD.TXT 0", "A C:\\RUN.BAT 4"}), ListEntries());
}

TEST_F(MaintenanceTest, BatchErrors) {
  // An entry a batch cannot have left (a request's S) meets a change: message 16.
  OpenTransfer(TransferWriter(1, 2).Batch().Item('U', "C:\\X.COM").End().Bytes());
  ListOpen(w.list);
  // The 'S' entry is put in by hand, since only a request produces that kind.
  ASSERT_EQ(kListDone, Insert(w.list, "C:\\X.COM", 'S'));
  ASSERT_EQ(transfer::kCmdBatch, transfer::RCMD(w.reader));
  // The U for the same name meets the 'S' entry: the merge returns 1 and shows message 16.
  EXPECT_EQ(1, MergeChangeBatch(w));
  EXPECT_EQ(std::vector<int16_t>{16}, shown);
  ListClear(w.list);
  transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);

  shown.clear();
  // With no end record, the merge runs out of items inside the batch, returns 1 and shows message
  // 5.
  OpenTransfer(TransferWriter(1, 2).Batch().Item('A', "C:\\X.COM").Bytes());  // no end record
  ListOpen(w.list);
  ASSERT_EQ(transfer::kCmdBatch, transfer::RCMD(w.reader));
  EXPECT_EQ(1, MergeChangeBatch(w));
  EXPECT_EQ(std::vector<int16_t>{5}, shown);
}

// The batch leaves "U C:\B.COM" and "A C:\C.COM". The request then turns C:\A.COM, which is not in
// the list, into S with the request's size 10, and turns the existing C:\B.COM entry into P with
// size 12. C:\NEW.COM (an A) and C:\GONE.COM (a D) are not entered, and C:\C.COM keeps its 'A'.
TEST_F(MaintenanceTest, RequestItemsBecomeSOrP) {
  OpenTransfer(TransferWriter(1, 2)
                   .Batch()
                   .Item('U', "C:\\B.COM", 2)
                   .Item('A', "C:\\C.COM", 3)
                   .End()
                   .Request()
                   .Item('U', "C:\\A.COM", 10)
                   .Item('A', "C:\\NEW.COM", 11)
                   .Item('U', "C:\\B.COM", 12)
                   .Item('D', "C:\\GONE.COM")
                   .End()
                   .Bytes());
  ListOpen(w.list);
  ASSERT_EQ(transfer::kCmdBatch, transfer::RCMD(w.reader));
  ASSERT_EQ(0, MergeChangeBatch(w));
  ASSERT_EQ(transfer::kCmdRequest, transfer::RCMD(w.reader));
  EXPECT_EQ(0, CollectRequestItems(w));
  EXPECT_EQ((std::vector<std::string>{"S C:\\A.COM 10", "P C:\\B.COM 12", "A C:\\C.COM 3"}),
            ListEntries());
}

}  // namespace
}  // namespace ravex::maintenance::testing
