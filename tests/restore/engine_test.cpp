// The engine against files infected the ways viruses infect them: the
// rebuilt file must equal the clean one byte for byte and carry its stamp,
// and anything the sums do not prove must be refused.
#include "restore/engine.h"

#include <gtest/gtest.h>

#include "platform/testing/fault_dos.h"
#include "restore/plan.h"
#include "restore_fixture.h"

namespace ravex::restore::testing {
namespace {

using platform::testing::DosOp;

// Each test captures its restore info from the clean file first and later hands RestoreFile an
// infected version of it.
class EngineTest : public RestoreFixture {
 protected:
  // A COM of 3000 bytes entered at 1024: head, anchor, entry code, anchor.
  const Bytes com = Com(3000, 0x0400, 1);
};

// One case: a label for SCOPED_TRACE, the clean bytes, and the bytes after the infection.
struct Infection {
  const char* what;
  Bytes clean;
  Bytes infected;
};

std::vector<Infection> Infections() {
  const Bytes com = Com(3000, 0x0400, 1);
  Bytes plain = Random(2000, 3);
  // The first byte of the random file is set to a fixed value so that it matches the case "a file
  // without a jump".
  plain[0] = 0x90;
  const Bytes exe = Exe(6000, 32, 0x10, 0x20, 2);
  return {
      {"unchanged", com, com},
      {"COM virus appended, entry jump patched", com, AppendToCom(com, 700, 11)},
      {"COM virus appended to a file without a jump", plain, AppendToCom(plain, 500, 12)},
      {"EXE virus appended, CS:IP and pages changed", exe, AppendToExe(exe, 900, 13)},
      {"1000 bytes put in front", com, Prepend(com, 1000, 14)},
      {"head overwritten, kept plainly behind the file", com, OverwriteHead(com, 200, 0, 0, 0, 15)},
      {"head overwritten, kept by XOR 200 bytes behind", com,
       OverwriteHead(com, 100, 200, 0x5A, 0, 16)},
      {"head overwritten, kept out of the tail's reach", com,
       OverwriteHead(com, 100, 5000, 0, 300, 17)},
  };
}

TEST_F(EngineTest, RebuildsTheCleanFileFromTypicalInfections) {
  int n = 0;
  for (const Infection& c : Infections()) {
    SCOPED_TRACE(c.what);
    // A first byte of 'M' picks the .EXE extension; the counter gives each case a file name of its
    // own.
    const std::string name = "F" + std::to_string(n++) + (c.clean[0] == 'M' ? ".EXE" : ".COM");
    // The restore info is captured from the clean bytes before the infected bytes are put under
    // the same name.
    tables::RestoreInfo* info = Capture(name, c.clean);
    ASSERT_NE(nullptr, info);
    const std::string infected = Put(name, c.infected);
    shown.clear();

    // RestoreFile writes C:\OUT.CBF; it must equal the clean bytes, carry the captured stamp, and
    // show no message or window.
    EXPECT_EQ(kRestored, RestoreFile(ui, "C:\\OUT.CBF", infected, *info));
    EXPECT_EQ(c.clean, Get("OUT.CBF"));
    EXPECT_EQ(info->stamp, StampOf("C:\\OUT.CBF"));
    EXPECT_EQ(c.infected, Get(name)) << "the infected file is left alone";
    EXPECT_EQ(std::vector<int16_t>{}, shown);
    EXPECT_TRUE(ui.windows.empty());
  }
}

TEST_F(EngineTest, RefusesWhatTheSumsDoNotProve) {
  tables::RestoreInfo* info = Capture("P.COM", com);
  Bytes changed = com;
  // A change inside a region that no sample covers must still be refused, so whole-region sums are
  // checked, not just samples.
  changed[2000] ^= 0x40;  // inside an anchor's region, not in its sample
  Bytes overwritten = com;
  // Bytes 40 to 299 are overwritten and no copy is kept anywhere, so nothing can prove the head.
  std::fill(overwritten.begin() + 40, overwritten.begin() + 300, 0xCC);
  const struct {
    const char* what;
    Bytes infected;
    int16_t result;
  } cases[] = {
      {"one byte changed in place", changed, kSumsDiffer},
      {"head region destroyed, nothing kept", overwritten, kSumsDiffer},
      {"cut short", Slice(com, 0, 700), kNoPlan},
      {"empty", {}, kNoPlan},
      {"one byte", {0xE9}, kNoPlan},
      {"foreign file of the same length", Random(3000, 99), kSumsDiffer},
      {"foreign longer file", Random(9000, 98), kSumsDiffer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string infected = Put("P.COM", c.infected);
    EXPECT_EQ(c.result, RestoreFile(ui, "C:\\P.CBF", infected, *info));
    EXPECT_FALSE(Exists("P.CBF")) << "a refused output is deleted";
    EXPECT_EQ(c.infected, Get("P.COM"));
  }
}

TEST_F(EngineTest, FailuresOfEitherFileGiveTheirResultAndLeaveNoOutput) {
  tables::RestoreInfo* info = Capture("Q.COM", com);
  const std::string infected = Put("Q.COM", AppendToCom(com, 700, 21));
  shown.clear();

  // A missing infected file fails quietly: the result is kInfectedFileFailed, with no message and
  // no output.
  EXPECT_EQ(kInfectedFileFailed, RestoreFile(ui, "C:\\Q.CBF", "C:\\MISSING.COM", *info));
  EXPECT_FALSE(Exists("Q.CBF"));
  EXPECT_EQ(std::vector<int16_t>{}, shown) << "a missing file is no failure to report";

  EXPECT_EQ(kOutputFileFailed, RestoreFile(ui, "C:\\NODIR\\Q.CBF", infected, *info));
  EXPECT_EQ(std::vector<int16_t>{support::kMsgOpenForWrite}, shown);

  shown.clear();
  // The first write is let through and the second fails, so the output is partly written and must
  // be removed.
  tm.faults().Fail(DosOp::kWrite, platform::kErrWriteFault, 1);
  EXPECT_EQ(kOutputFileFailed, RestoreFile(ui, "C:\\Q.CBF", infected, *info));
  EXPECT_EQ(std::vector<int16_t>{support::kMsgWrite}, shown);
  EXPECT_FALSE(Exists("Q.CBF"));

  shown.clear();
  tm.faults().Fail(DosOp::kRead, platform::kErrReadFault);
  EXPECT_EQ(kInfectedFileFailed, RestoreFile(ui, "C:\\Q.CBF", infected, *info));
  EXPECT_EQ(std::vector<int16_t>{support::kMsgRead}, shown);
  EXPECT_FALSE(Exists("Q.CBF"));

  shown.clear();
  // Even with all bytes written, failing to set the stamp counts as an output failure, and the
  // output is deleted.
  tm.faults().Fail(DosOp::kSetFileTime, platform::kErrAccessDenied);
  EXPECT_EQ(kOutputFileFailed, RestoreFile(ui, "C:\\Q.CBF", infected, *info));
  EXPECT_EQ(std::vector<int16_t>{support::kMsgSetStamp}, shown);
  EXPECT_FALSE(Exists("Q.CBF"));
}

TEST_F(EngineTest, APlanStepOfAnotherKindIsAnInternalError) {
  tables::RestoreInfo* info = Capture("K.COM", com);
  int16_t in = support::kNoHandle;
  int16_t out = support::kNoHandle;
  ASSERT_EQ(0, support::OpenForRead(rt, "C:\\K.COM", in));
  ASSERT_EQ(0, support::CreateForWrite(rt, "C:\\K.CBF", out));
  Plan plan{};
  plan[0] = {kStepVerbatim, 0, 0, 32};
  // Step kind 7 is none the engine handles; after the verbatim first step, Use_Inf stops with
  // kInternalError and kMsgBadPlanStep.
  plan[1] = {7, -1, 32, 100};
  shown.clear();
  EXPECT_EQ(kInternalError, Use_Inf(rt, plan, 2, *info, in, out));
  EXPECT_EQ(std::vector<int16_t>{kMsgBadPlanStep}, shown);
  // The test opened both handles itself, so it closes them itself.
  support::CloseFile(rt, in);
  support::CloseFile(rt, out);
}

}  // namespace
}  // namespace ravex::restore::testing
