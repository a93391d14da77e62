// The side file of a restoration request and the handling that turns the
// request's files into candidates for the changed-files list.
#include <memory>
#include <utility>

#include "transfer/restore_request.h"
#include "transfer_fixture.h"
#include "ui/restore_candidate.h"
#include "ui/ui.h"

namespace ravex::transfer::testing {
namespace {

namespace keys = platform::keys;

// The header line is 27 bytes with its CR LF, so value offsets below start at 27 plus the length
// of their key line.
const std::string kSidePath = "C:\\~RV2CURC.\xB0\xB0\xB0";
const std::string kHeader = "Ravex to Cure tmp file v1\r\n";

// Copies the text byte for byte, so embedded NUL and non-ASCII bytes reach the file unchanged.
TransferBytes B(const std::string& s) {
  return TransferBytes(s.begin(), s.end());
}

class SideFileTest : public TransferTest {
 protected:
  // Closing without deleting leaves the file for a later OpenWith in the same test to write over.
  ~SideFileTest() override { CloseSideFile(rt, side, false); }
  // Writes the content, points the side file at it and opens it; the tests expect 0 when it opened
  // and 1 when the file is missing or its header is wrong or short.
  int16_t OpenWith(const std::string& content) {
    WriteDosFile(kSidePath, B(content));
    SetSideFilePath(rt, side, kSidePath);
    return OpenSideFile(rt, side);
  }
  // The value at offset as text, "none" when there is none.
  std::string Value(uint32_t offset) {
    // A non-null result is a heap copy owned by the caller, released here so heap counts balance
    // in the tests that compare them.
    char* v = ReadSideFileValue(rt, side, offset);
    if (!v) return "none";
    std::string s(v);
    rt.heap().Release(v);
    return s;
  }
  SideFile side;
};

TEST_F(SideFileTest, LookUpsFollowTheRequestAndReadValuesBack) {
  // 260 characters plus CR LF fill 262 bytes exactly and one more does not, so these two values
  // sit on either side of the limit.
  const std::string v260(260, 'v');
  const std::string v261(261, 'w');
  ASSERT_EQ(0, OpenWith(kHeader + "C:\\B.COM\r\nshown B\r\nC:\\C.COM\r\n\r\nC:\\D.COM\r\n" + v260 +
                        "\r\nC:\\E.COM\r\n" + v261 + "\r\nC:\\F.COM\r\nlast\r\n"));
  // A.COM has no pair: the key line waits for B.COM.
  EXPECT_EQ(0u, LookUpSideFile(rt, side, "C:\\A.COM"));
  // The value line starts right after the key line: 27 header bytes plus the 10 bytes of
  // "C:\B.COM\r\n" give 37.
  const uint32_t b = LookUpSideFile(rt, side, "C:\\B.COM");
  EXPECT_EQ(27u + 10u, b);
  // Lookups go in file order; each moves past the pair it matched, so asking out of order would
  // miss pairs.
  const uint32_t c = LookUpSideFile(rt, side, "C:\\C.COM");
  const uint32_t d = LookUpSideFile(rt, side, "C:\\D.COM");
  const uint32_t e = LookUpSideFile(rt, side, "C:\\E.COM");
  const uint32_t f = LookUpSideFile(rt, side, "C:\\F.COM");
  EXPECT_EQ("shown B", Value(b));
  EXPECT_EQ("", Value(c));
  EXPECT_EQ(v260, Value(d));
  EXPECT_EQ("none", Value(e));  // 261 characters do not end with CR LF in 262 bytes
  EXPECT_EQ("last", Value(f));
  // A name past the last pair finds nothing and marks the file used up.
  EXPECT_EQ(0u, LookUpSideFile(rt, side, "C:\\G.COM"));
  EXPECT_TRUE(side.exhausted);
}

// The reader only moves on when the waiting key equals the asked name, so X.COM stays waiting and
// hides the B.COM pair behind it.
TEST_F(SideFileTest, KeyThatMatchesNoItemBlocksLaterPairs) {
  ASSERT_EQ(0, OpenWith(kHeader + "C:\\X.COM\r\nx\r\nC:\\B.COM\r\nb\r\n"));
  EXPECT_EQ(0u, LookUpSideFile(rt, side, "C:\\A.COM"));
  EXPECT_EQ(0u, LookUpSideFile(rt, side, "C:\\B.COM"));
}

TEST_F(SideFileTest, MissingOrForeignOrHeaderOnlyFiles) {
  SetSideFilePath(rt, side, kSidePath);
  EXPECT_EQ(1, OpenSideFile(rt, side));  // no file
  // A wrong version line fails the open and leaves no handle; a cut header fails too, while a
  // header alone opens with nothing to look up.
  EXPECT_EQ(1, OpenWith("Ravex to Cure tmp file v2\r\nC:\\A.COM\r\na\r\n"));
  EXPECT_EQ(support::kNoHandle, side.handle);
  EXPECT_EQ(1, OpenWith("Ravex to Cure"));
  EXPECT_EQ(0, OpenWith(kHeader));
  EXPECT_TRUE(side.exhausted);
  EXPECT_EQ(0u, LookUpSideFile(rt, side, "C:\\A.COM"));
  // None of these cases shows a message.
  EXPECT_TRUE(shown.empty());
}

// Damaged files cost display names, never more: no over-read, no crash.
TEST_F(SideFileTest, DamagedLinesEndTheUseOfTheFile) {
  // A key line of 120 characters is not taken as a name, so the lookup finds nothing.
  const std::string longKey(120, 'K');
  const struct {
    std::string content;
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {kHeader + longKey + "\r\nv\r\n", "K", false, "none"},
      {kHeader + "C:\\A.COM", "C:\\A.COM", false, "none"},            // key without CR
      {kHeader + "C:\\A.COM\r\nvalue", "C:\\A.COM", true, "none"},    // value cut off
      {kHeader + "C:\\A.COM\r\nvalue\r", "C:\\A.COM", true, "none"},  // no LF
      {kHeader + "C:\\A.COM\r\n" + std::string(400, 'z'), "C:\\A.COM", true, "none"},
      {kHeader + std::string("C:\\A\0B\r\nv\r\n", 12), "C:\\A", false, "none"},
  };
  // The last case gives an explicit length so the NUL inside the key reaches the file; "C:\A", the
  // part before it, still does not match.
  for (const auto& c : cases) {
    // The first 20 bytes after the header tell the cases apart in failure output.
    SCOPED_TRACE(c.content.substr(kHeader.size(), 20));
    ASSERT_EQ(0, OpenWith(c.content));
    const uint32_t offset = LookUpSideFile(rt, side, c.name);
    EXPECT_EQ(c.found, offset != 0);
    if (offset != 0) {
      EXPECT_EQ(c.value, Value(offset));
    }
    // After damage the file is given up, so a later name finds nothing either.
    EXPECT_EQ(0u, LookUpSideFile(rt, side, "C:\\NEXT.COM"));
  }
  // An offset past the end reads nothing.
  ASSERT_EQ(0, OpenWith(kHeader + "C:\\A.COM\r\nv\r\n"));
  EXPECT_EQ("none", Value(100000));
  // The largest offset must read nothing too rather than wrap back into the file.
  EXPECT_EQ("none", Value(0xFFFFFFFFu));
}

TEST_F(SideFileTest, CloseDeletesOnlyWhenAsked) {
  ASSERT_EQ(0, OpenWith(kHeader));
  CloseSideFile(rt, side, false);
  // Attributes of 0 or more mean the file exists; a negative result means it is gone.
  EXPECT_GE(support::GetAttributes(rt, kSidePath), 0);
  ASSERT_EQ(0, OpenWith(kHeader));
  CloseSideFile(rt, side, true);
  EXPECT_LT(support::GetAttributes(rt, kSidePath), 0);
}

// The ChangeList as the update driver would hand it over.
class FakeItems : public RequestItems {
 public:
  // Plays the list the handler walks: Rewind gives the count and restarts, Next hands out items
  // until null, Clear drops them and records that it ran.
  explicit FakeItems(support::Runtime& rt) : rt_(rt) {}
  // Clearing here releases the items even when the handler never calls Clear.
  ~FakeItems() override { Clear(); }
  void Add(char kind, const std::string& name, uint32_t offset = 0) {
    TransferItemPtr item = AllocateTransferItem(rt_, name);
    item->kind = kind;
    item->sideOffset = offset;
    item->size = 1000;
    items_.push_back(std::move(item));
  }
  int32_t Rewind() override {
    next_ = 0;
    return static_cast<int32_t>(items_.size());
  }
  TransferItem* Next() override { return next_ < items_.size() ? items_[next_++].Get() : nullptr; }
  void Clear() override {
    items_.clear();
    cleared = true;
  }
  bool cleared = false;

 private:
  support::Runtime& rt_;
  std::vector<TransferItemPtr> items_;
  std::size_t next_ = 0;
};

// What the procedure was given, and what it answers.
struct ProcedureCall {
  bool called = false;
  std::vector<std::string> names;
  std::vector<std::string> shownNames;
  int16_t answer = 0;
};
// FakeProcedure is passed as a plain function pointer with no context, so it reaches the test's
// record through this pointer, set and cleared by RequestTest.
ProcedureCall* g_call = nullptr;

int16_t FakeProcedure(ui::Ui&, tables::TableContext&, ui::RestoreCandidate** c, int16_t n) {
  g_call->called = true;
  for (int16_t i = 0; i < n; ++i) {
    g_call->names.push_back(c[i]->name);
    // A null display name is recorded as "(none)" so a missing name shows in comparisons.
    g_call->shownNames.push_back(c[i]->displayName ? c[i]->displayName : "(none)");
  }
  return g_call->answer;
}

class RequestTest : public SideFileTest {
 protected:
  RequestTest() : ui(rt) {
    // Records each message id and answers 1, like the base fixture's hook.
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
    g_call = &call;
  }
  ~RequestTest() override { g_call = nullptr; }
  int16_t Handle(FakeItems& items) {
    tables::TableContext table;
    return HandleRestoreRequest(ui, side, items, table, FakeProcedure);
  }
  ui::Ui ui;
  ProcedureCall call;
};

TEST_F(RequestTest, ChosenFilesReachTheProcedureWithDisplayNames) {
  ASSERT_EQ(0, OpenWith(kHeader + "C:\\B.COM\r\nshown B\r\n"));
  const uint32_t b = LookUpSideFile(rt, side, "C:\\B.COM");
  const uint64_t before = rt.heap().InUse();
  {
    FakeItems items(rt);
    // Only 'S' items become candidates; the 'P' item is left out. A.COM has no side offset and is
    // shown under its own name, B.COM under the value at b.
    items.Add('S', "C:\\A.COM");
    items.Add('S', "C:\\B.COM", b);
    items.Add('P', "C:\\C.COM");
    // These keys are read while the request is handled and must lead to the procedure being
    // called.
    tm.Type({keys::kGrayPlus, keys::kEnter});
    EXPECT_EQ(0, Handle(items));
    EXPECT_TRUE(items.cleared);
  }
  EXPECT_EQ((std::vector<std::string>{"C:\\A.COM", "C:\\B.COM"}), call.names);
  EXPECT_EQ((std::vector<std::string>{"C:\\A.COM", "shown B"}), call.shownNames);
  EXPECT_EQ(1, rt.requestFound);
  EXPECT_LT(support::GetAttributes(rt, kSidePath), 0);  // gone after a result of 0
  // Candidates and display names are all released by the time the handler returns.
  EXPECT_EQ(before, rt.heap().InUse());
}

TEST_F(RequestTest, SideFileStaysWhenTheProcedureIsInterruptedOrNothingRuns) {
  const struct {
    std::vector<char> kinds;
    std::vector<platform::KeyCode> keys;
    int16_t answer;
    int16_t result;
    bool called;
    std::vector<int16_t> messages;
  } cases[] = {
      {{'S'}, {keys::kGrayPlus, keys::kEnter}, 50, 50, true, {}},
      {{'P'}, {keys::kEnter}, 0, 0, false, {304}},  // outdated only
      {{}, {}, 0, 0, false, {306}},                 // nothing executable
      {{'S'}, {keys::kF10}, 0, 55, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    ASSERT_EQ(0, OpenWith(kHeader));
    shown.clear();
    // Each case starts with a clean record and stop code, since F10 leaves 55 in rt.stopCode.
    call = {};
    call.answer = c.answer;
    rt.stopCode = 0;
    FakeItems items(rt);
    for (char k : c.kinds) items.Add(k, "C:\\A.COM");
    for (platform::KeyCode k : c.keys) tm.keys().Append({k, false});
    EXPECT_EQ(c.result, Handle(items));
    EXPECT_EQ(c.called, call.called);
    EXPECT_EQ(c.messages, shown);
    // In every case the side file is kept but its handle is closed.
    EXPECT_GE(support::GetAttributes(rt, kSidePath), 0);
    EXPECT_EQ(support::kNoHandle, side.handle);
  }
}

TEST_F(RequestTest, NoMemoryForCandidatesReleasesEverything) {
  FakeItems items(rt);
  items.Add('S', "C:\\A.COM");
  items.Add('S', "C:\\B.COM");
  const uint64_t inUse = rt.heap().InUse();
  // Leaves 40 bytes of room, too little for the candidates of two items.
  rt.heap().SetLimit(inUse + 40);
  EXPECT_EQ(kRequestNoMemory, Handle(items));
  rt.heap().SetLimit(std::nullopt);
  // Only message 400 is shown, the items are still cleared and the procedure is never reached.
  EXPECT_EQ((std::vector<int16_t>{400}), shown);
  EXPECT_TRUE(items.cleared);
  EXPECT_FALSE(call.called);
}

}  // namespace
}  // namespace ravex::transfer::testing
