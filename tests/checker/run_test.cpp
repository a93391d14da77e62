// Whole runs of the checker on a test machine: the state numbers from one
// run to the next, what is listed and what never is, and the TransferFile
// read back through the cure module's reader each time.
#include "helpers/checker_fixture.h"

namespace ravex::checker::testing {
namespace {

using Lines = std::vector<std::string>;

// The cure module's side of a successful update: the current stamp twice.
void MarkProcessed(support::Runtime& rt) {
  transfer::TransferReader tr(rt);
  ASSERT_EQ(transfer::TransferOpenResult::kOpened, transfer::OpenTransferFile(tr, kTransferC));
  ASSERT_EQ(0, transfer::CloseTransferFile(tr, transfer::kMarkProcessed));
}

class RunTest : public CheckerTest {
 public:
  void SampleDisk() {
    Put("C:\\DOS\\EDIT.COM", "abcd");
    Put("C:\\AUTOEXEC.BAT", "bb");
    Put("C:\\DATA\\NOTES.TXT", "c");
    // Table-like names away from the root are ordinary files.
    Put("C:\\SUB\\RAVEXE-C.\xB0\xB0\xB0", "t");
    // The cure module's files, another drive's and a stale side file.
    for (const char* own :
         {"C:\\RAVEXE-C.\xB0\xB0\xB0", "C:\\RAVEXE-C.BF", "C:\\RAVEXE-D.\xB0\xB0\xB0",
          "C:\\RAVEXT-D.\xB0\xB0\xB0", "C:\\~RV2CURC.\xB0\xB0\xB0"})
      Put(own, "own");
  }
};

TEST_F(RunTest, StateNumbersFollowTheCureModule) {
  SampleDisk();
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ((Lines{"0>1", "Z", "B", "A C:\\AUTOEXEC.BAT 2", "A C:\\DATA\\NOTES.TXT 1",
                   "A C:\\DOS\\EDIT.COM 4", "A C:\\SUB\\RAVEXE-C.\xB0\xB0\xB0 1", "E"}),
            ReadTransfer());
  EXPECT_FALSE(Exists(kSideC)) << "a side file without a request is removed";
  EXPECT_TRUE(Exists(kSnapshotC));

  // Not processed yet: a second batch on top.  EDIT.COM keeps size and
  // stamp; only its content tells.
  Put("C:\\DOS\\EDIT.COM", "abce");
  ASSERT_EQ(0, dos().Delete("C:\\AUTOEXEC.BAT"));
  Put("C:\\NEW.EXE", "MZ!");
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ((Lines{"0>2", "Z", "B", "A C:\\AUTOEXEC.BAT 2", "A C:\\DATA\\NOTES.TXT 1",
                   "A C:\\DOS\\EDIT.COM 4", "A C:\\SUB\\RAVEXE-C.\xB0\xB0\xB0 1", "E", "B",
                   "D C:\\AUTOEXEC.BAT 2", "U C:\\DOS\\EDIT.COM 4", "A C:\\NEW.EXE 3", "E"}),
            ReadTransfer());
  EXPECT_NE(std::string::npos, out.find("1 added, 1 deleted, 1 changed")) << out;

  // Processed: the next file starts from that state with one batch.
  MarkProcessed(rt);
  const std::string processed = Get(kTransferC);
  ASSERT_EQ(0, dos().Delete("C:\\NEW.EXE"));
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ((Lines{"2>3", "B", "D C:\\NEW.EXE 3", "E"}), ReadTransfer());
  EXPECT_EQ(processed.substr(6, 6), Get(kTransferC).substr(0, 6))
      << "the base stamp is the processed file's stamp, carried bytes and all";

  // Nothing changed: nothing is written.
  const std::string before = Get(kTransferC), snapshot = Get(kSnapshotC);
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ(before, Get(kTransferC));
  EXPECT_EQ(snapshot, Get(kSnapshotC));
  EXPECT_NE(std::string::npos, out.find("no changes")) << out;
}

TEST_F(RunTest, ItemsCarryTheFilesStamps) {
  Put("C:\\A.COM", "12345", 0x7BCD, 0x5A42);
  ASSERT_EQ(0, Run({"C:"})) << err;
  const std::string t = Get(kTransferC);
  // Header, Z, B, then the item: kind, time, date, size, name.
  const std::string item = t.substr(12 + 10 + 10);
  EXPECT_EQ(std::string("A\xCD\x7B\x42\x5A\x05\x00\x00\x00"
                        "C:\\A.COM\0E",
                        19),
            item.substr(0, 19));
  // The stamps carry the time and date of writing.
  EXPECT_EQ(std::string("\x00\x00\x00\x60\x21\x5A\x01\x00\x00\x60\x21\x5A", 12), t.substr(0, 12));
}

// Whatever makes the snapshot and the TransferFile disagree, or the cure
// module refuse the file, the next run lists the drive afresh with a state
// above every one seen.
TEST_F(RunTest, StartsAfreshWhenTheFilesDoNotFit) {
  struct Case {
    const char* what;
    std::function<void(RunTest&)> damage;
    const char* warning;  // expected on standard error, or null
  };
  const std::vector<Case> cases = {
      {"refused by the cure module", [](RunTest& t) { t.Put(kTransferC, std::string(12, '\0')); },
       nullptr},
      {"snapshot missing", [](RunTest& t) { t.dos().Delete(kSnapshotC); }, nullptr},
      {"snapshot damaged",
       [](RunTest& t) {
         std::string s = t.Get(kSnapshotC);
         s[20] ^= 1;
         t.Put(kSnapshotC, s);
       },
       "snapshot C:\\RAVEXS-C.\xB0\xB0\xB0 is damaged"},
      {"TransferFile missing", [](RunTest& t) { t.dos().Delete(kTransferC); }, nullptr},
      {"TransferFile damaged", [](RunTest& t) { t.Put(kTransferC, t.Get(kTransferC) + "Q"); },
       "TransferFile C:\\RAVEXT-C.\xB0\xB0\xB0 is damaged"},
      {"TransferFile of another state",
       [](RunTest& t) {
         std::string s = t.Get(kTransferC);
         s[0] = s[6] = 7;
         t.Put(kTransferC, s);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("C:\\A.COM", "a");
    ASSERT_EQ(0, Run({"C:"})) << err;
    MarkProcessed(rt);
    c.damage(*this);
    Put("C:\\B.COM", "b");
    ASSERT_EQ(0, Run({"C:"})) << err;
    const Lines lines = ReadTransfer();
    ASSERT_EQ(6u, lines.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ("0>", lines[0].substr(0, 2));
    EXPECT_NE("0>0", lines[0]);
    EXPECT_EQ((Lines{"Z", "B", "A C:\\A.COM 1", "A C:\\B.COM 1", "E"}),
              Lines(lines.begin() + 1, lines.end()));
    if (c.warning) {
      EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
    }
    ASSERT_EQ(0, dos().Delete("C:\\B.COM"));
  }
}

TEST_F(RunTest, StateNumberSkipsZeroWhenItWraps) {
  Put("C:\\A.COM", "a");
  ASSERT_EQ(0, Run({"C:"})) << err;
  std::string header("\xFF\xFF\0\0\0\0\xFF\xFF\0\0\0\0", 12);
  Put(kTransferC, header);
  ASSERT_EQ(0, Run({"C:"})) << err;  // snapshot says 1: afresh, above 65535
  EXPECT_EQ("0>1", ReadTransfer()[0]);
}

TEST_F(RunTest, CureAsksForChangedExecutablesInstead) {
  Put("C:\\DOS\\EDIT.COM", "abcd");
  Put("C:\\DATA\\NOTES.TXT", "c");
  ASSERT_EQ(0, Run({"--cure", "C:"})) << err;
  EXPECT_EQ("0>1", ReadTransfer()[0]) << "a first listing has nothing to restore from";
  MarkProcessed(rt);

  Put("C:\\DOS\\EDIT.COM", "abcdef", 0x8000, 0x5A21);
  Put("C:\\DATA\\NOTES.TXT", "cc");
  ASSERT_EQ(0, Run({"--cure", "C:"})) << err;
  EXPECT_EQ((Lines{"1>2", "B", "U C:\\DATA\\NOTES.TXT 2", "E", "R", "U C:\\DOS\\EDIT.COM 6", "E"}),
            ReadTransfer());
  const std::string side = Get(kSideC);
  const std::string expected =
      "Ravex to Cure tmp file v1\r\nC:\\DOS\\EDIT.COM\r\nC:\\DOS\\EDIT.COM  (\xA1\xEB\xAB\xAE 4 "
      "\xA1\xA0\xA9\xE2, \xE1\xE2\xA0\xAB\xAE 6, \xA8\xA7\xAC\xA5\xAD\xA5\xAD 01.01.2025 "
      "16:00)\r\n";
  EXPECT_EQ(expected, side);

  // Still changed, still not accepted: the request is written afresh after
  // a further batch, never left before it.
  ASSERT_EQ(0, Run({"--cure", "C:"})) << err;
  EXPECT_EQ((Lines{"1>3", "B", "U C:\\DATA\\NOTES.TXT 2", "E", "B", "E", "R",
                   "U C:\\DOS\\EDIT.COM 6", "E"}),
            ReadTransfer());
  EXPECT_EQ(expected, Get(kSideC));

  // Without --cure the change is accepted and the side file goes.
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ((Lines{"1>4", "B", "U C:\\DATA\\NOTES.TXT 2", "E", "B", "E", "B",
                   "U C:\\DOS\\EDIT.COM 6", "E"}),
            ReadTransfer());
  EXPECT_FALSE(Exists(kSideC));
}

// The old TransferFile's records are read again when a further batch goes
// after them; a file another program rewrote meanwhile is not built upon.
TEST_F(RunTest, TransferFileRewrittenDuringTheCheckIsNotBuiltUpon) {
  Put("C:\\A.COM", "a");
  ASSERT_EQ(0, Run({"C:"})) << err;
  Put("C:\\A.COM", "b");
  std::string tampered;
  bool done = false;
  const IdentifyFoundFn honest = identifyFound;
  // While the drive is walked, one byte of the listing changes, size kept.
  identifyFound = [&](const platform::FindState& state, FileIdentity& out) {
    if (!done) {
      done = true;
      tampered = Get(kTransferC);
      const std::size_t at = tampered.find("A.COM");
      if (at == std::string::npos) return honest(state, out);
      tampered[at] = 'B';
      platform::Dos& inner = tm.faults().inner();
      int16_t h = -1;
      uint32_t moved = 0, written = 0;
      if (inner.Open(kTransferC, platform::kAccessReadWrite, h) == 0) {
        inner.Seek(h, static_cast<int32_t>(at), platform::kSeekSet, moved);
        inner.Write(h, "B", 1, written);
        inner.Close(h);
      }
    }
    return honest(state, out);
  };
  EXPECT_EQ(1, Run({"C:"}));
  EXPECT_NE(std::string::npos, err.find("changed by another program")) << err;
  EXPECT_EQ(tampered, Get(kTransferC)) << "left as the other program wrote it";
  EXPECT_NE(std::string::npos, tampered.find("B.COM"));
  // The next run starts from what it finds.
  identifyFound = honest;
  EXPECT_EQ(0, Run({"C:"})) << err;
}

TEST_F(RunTest, RequestOfFilesSinceRestoredIsDropped) {
  Put("C:\\A.COM", "a");
  ASSERT_EQ(0, Run({"C:"})) << err;
  MarkProcessed(rt);
  Put("C:\\A.COM", "x");
  ASSERT_EQ(0, Run({"--cure", "C:"})) << err;
  ASSERT_EQ((Lines{"1>2", "B", "E", "R", "U C:\\A.COM 1", "E"}), ReadTransfer());
  Put("C:\\A.COM", "a");  // as the cure module's restoration leaves it
  ASSERT_EQ(0, Run({"--cure", "C:"})) << err;
  EXPECT_EQ((Lines{"1>2", "B", "E"}), ReadTransfer());
  EXPECT_FALSE(Exists(kSideC));
  EXPECT_NE(std::string::npos, out.find("old restoration request was removed")) << out;
}

TEST_F(RunTest, LongPathsAreReportedAndSkipped) {
  const std::string dir = "C:\\" + std::string(40, 'D') + "\\" + std::string(40, 'E') + "\\";
  const std::string fits = dir + std::string(100 - dir.size() - 4, 'F') + ".COM";
  const std::string tooLong = dir + std::string(101 - dir.size() - 4, 'G') + ".COM";
  ASSERT_EQ(100u, fits.size());
  Put(fits, "1");
  Put(tooLong, "2");
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ((Lines{"0>1", "Z", "B", "A " + fits + " 1", "E"}), ReadTransfer());
  EXPECT_NE(std::string::npos, err.find(tooLong + ": path longer than 100 characters")) << err;
}

TEST_F(RunTest, HiddenTransferFileStaysHidden) {
  Put("C:\\A.COM", "a");
  ASSERT_EQ(0, Run({"C:"})) << err;
  const uint8_t hidden = platform::kAttrHidden | platform::kAttrArchive;
  ASSERT_EQ(0, dos().SetAttributes(kTransferC, hidden | platform::kAttrReadOnly));
  uint8_t attr = 0;
  ASSERT_EQ(0, dos().GetAttributes(kTransferC, attr));
  Put("C:\\B.COM", "b");
  ASSERT_EQ(0, Run({"C:"})) << err;
  uint8_t after = 0;
  ASSERT_EQ(0, dos().GetAttributes(kTransferC, after));
  EXPECT_EQ(attr, after);
  EXPECT_EQ("0>2", ReadTransfer()[0]);
}

TEST_F(RunTest, PersonalTablesLieInTheTableDirectory) {
  Put("C:\\A.COM", "a");
  Put("C:\\VD\\OLD.TXT", "o");
  Put("D:\\B.COM", "b");
  ASSERT_EQ(0, Run({"--table-dir", "c:\\vd", "D:", "C:"})) << err;
  EXPECT_FALSE(Exists(kTransferC));
  EXPECT_FALSE(Exists("D:\\RAVEXT-D.\xB0\xB0\xB0"));
  // C: is scanned after D:'s files were written into C:\VD; they are not listed.
  EXPECT_EQ((Lines{"0>1", "Z", "B", "A C:\\A.COM 1", "A C:\\VD\\OLD.TXT 1", "E"}),
            ReadTransfer("C:\\VD\\RAVEXT-C.\xB0\xB0\xB0"));
  EXPECT_TRUE(Exists("C:\\VD\\RAVEXS-C.\xB0\xB0\xB0"));
  // D:'s listing lies on C: too (the cure module's reader only takes names
  // of the drive the TransferFile is on, so it is checked byte by byte).
  const std::string d = Get("C:\\VD\\RAVEXT-D.\xB0\xB0\xB0");
  ASSERT_GE(d.size(), 12u + 10 + 10);
  EXPECT_EQ(std::string("\0\0", 2), d.substr(0, 2));
  EXPECT_EQ(std::string("\1\0", 2), d.substr(6, 2));
  EXPECT_EQ(std::string("D:\\B.COM\0E", 11), d.substr(12 + 20 + 9, 11));
  EXPECT_TRUE(Exists("C:\\VD\\RAVEXS-D.\xB0\xB0\xB0"));
}

TEST_F(RunTest, ErrorsAreReportedAndTheOtherDrivesDone) {
  Put("C:\\A.COM", "a");
  EXPECT_EQ(1, Run({"E:", "C:"}));
  EXPECT_NE(std::string::npos, err.find("E: drive not mounted")) << err;
  EXPECT_EQ("0>1", ReadTransfer()[0]);

  EXPECT_EQ(1, Run({"--table-dir", "D:\\NONE", "C:"}));
  EXPECT_NE(std::string::npos, err.find("D:\\NONE\\ does not exist")) << err;
}

// A failed write leaves the old TransferFile and snapshot as they were and
// nothing of its own behind, so the next run builds on them.
TEST_F(RunTest, WriteFailuresLeaveTheOldFilesAsTheyWere) {
  Put("C:\\A.COM", "a");
  ASSERT_EQ(0, Run({"C:"})) << err;
  MarkProcessed(rt);
  const std::string snapshot = Get(kSnapshotC), transfer = Get(kTransferC);
  Put("C:\\B.COM", "b");
  // The new snapshot is written first (its entries, then its check value),
  // then the new TransferFile.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, kSnapshotC}, {1, kSnapshotC}, {2, kTransferC}};
  for (const auto& [after, file] : cases) {
    SCOPED_TRACE(file);
    tm.faults().ShortWrite(5, after);
    EXPECT_EQ(1, Run({"C:"}));
    EXPECT_NE(std::string::npos, err.find("cannot write " + file + ": disk full")) << err;
    EXPECT_EQ(snapshot, Get(kSnapshotC));
    EXPECT_EQ(transfer, Get(kTransferC));
    for (const char* temp : {"C:\\RAVEXS-C.$$$", "C:\\RAVEXT-C.$$$", "C:\\~RV2CURC.$$$"})
      EXPECT_FALSE(Exists(temp)) << temp;
  }
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ((Lines{"1>2", "B", "A C:\\B.COM 1", "E"}), ReadTransfer());
}

}  // namespace
}  // namespace ravex::checker::testing
