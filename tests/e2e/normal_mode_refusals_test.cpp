// The main job when the TransferFile does not call for table work: files
// that do not fit, no table, nothing prepared, restoration requests met in
// normal mode, and damaged or hostile TransferFiles.
#include "normal_mode_fixture.h"

namespace ravex::testing {
namespace {

// Builds the one-record table the refusal tests start from: A.COM of 600 bytes is written, listed
// in a creation TransferFile and run with no keys. The asserts stop a test early if creation
// failed, so later checks on "C:\A.COM 600" always compare against a table that really exists.
void CreateTable(NormalModeDisk& disk) {
  disk.WriteProgram("A.COM", 1, 600);
  disk.WriteTransfer(TransferWriter(0, 1).Zero().Batch().Item('A', "C:\\A.COM", 600).End().Bytes());
  const RunResult r = disk.Run("");
  ASSERT_EQ(0, r.status) << r.err;
  ASSERT_TRUE(disk.HasTable());
}

// The file's stamps after a refusal: state 0, the checker's bytes of the
// current stamp kept, twice.
TransferBytes ResetHeader(uint16_t current) {
  TransferBytes b;
  auto stamp = StampBytes(current);
  stamp[0] = stamp[1] = 0;
  // Nothing is appended after the two stamps, so a test comparing the whole TransferFile with this
  // value also proves the batch records behind the header were cut away.
  for (int i = 0; i < 2; ++i) b.insert(b.end(), stamp.begin(), stamp.end());
  return b;
}

// The first run refuses the file and cuts it to the reset header, so the D record for A.COM is
// never applied. The second run then meets only that header and reports nothing prepared rather
// than refusing again.
TEST(NormalMode, TransferFileThatDoesNotFit) {
  NormalModeDisk disk;
  CreateTable(disk);
  disk.WriteTransfer(TransferWriter(5, 6).Batch().Item('D', "C:\\A.COM").End().Bytes());
  RunResult r = disk.Run("Enter");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextDoesNotFit));
  EXPECT_EQ(ResetHeader(6), disk.Transfer());
  EXPECT_EQ(std::vector<std::string>{"C:\\A.COM 600"}, disk.TableRecords());

  r = disk.Run("Enter");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextNothingPrepared));
  EXPECT_EQ(std::vector<std::string>{"C:\\A.COM 600"}, disk.TableRecords());
}

// With no TransferFile at all the program reports nothing prepared even though there is no table
// either; only once a TransferFile exists does the missing table get its own message, and the file
// is then reset like any refusal.
TEST(NormalMode, NoTableOrNoTransferFile) {
  NormalModeDisk disk;
  RunResult r = disk.Run("Enter");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextNothingPrepared));

  disk.WriteTransfer(TransferWriter(5, 6).Batch().End().Bytes());
  r = disk.Run("Enter");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextNoTable));
  EXPECT_EQ(ResetHeader(6), disk.Transfer());
}

// Each case picks an answer in the question box with keys, then gives the expected exit status and
// whether the request is dropped. For example, "do not process" (Right Enter) exits 0, cuts the
// file to ProcessedHeader(1) and deletes the side file; the reboot answer exits 100 and leaves
// both files as they were.
TEST(NormalMode, RequestInNormalMode) {
  struct Case {
    const char* what;
    std::string keys;
    int status;
    bool cut;
  } cases[] = {
      {"reboot", "Enter", 100, false},
      {"do not process", "Right Enter", 0, true},
      {"end the work", "Right Right Enter", 0, false},
      {"Esc asks again", "Esc Right Right Enter", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NormalModeDisk disk;
    CreateTable(disk);
    const TransferBytes file =
        TransferWriter(1, 1).Request().Item('U', "C:\\A.COM", 600).End().Bytes();
    disk.WriteTransfer(file);
    // A two-byte side file beside the TransferFile; it must survive every answer except the one
    // that drops the request.
    WriteHostFile(disk.dir() / SideHostName('C'), {'R', 'a'});
    const RunResult r = disk.Run(c.keys);
    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_EQ(c.cut ? ProcessedHeader(1) : file, disk.Transfer());
    EXPECT_EQ(!c.cut, std::filesystem::exists(disk.dir() / SideHostName('C')));
    // No answer touches the table: a restoration request met in normal mode never changes it.
    EXPECT_EQ(std::vector<std::string>{"C:\\A.COM 600"}, disk.TableRecords());
  }
}

// Three kinds of damage: a batch without its end record, a name of 101 characters, and a raw
// record with zero bytes before its drive letter. The same disk is reused, so each file overwrites
// the one the previous pass left.
TEST(NormalMode, DamagedTransferFileLeavesTheTable) {
  NormalModeDisk disk;
  CreateTable(disk);
  const std::string tooLong = "C:\\" + std::string(98, 'N');
  for (const TransferBytes& file :
       {TransferWriter(1, 2).Batch().Item('D', "C:\\A.COM").Bytes(),  // no end record
        TransferWriter(1, 2).Batch().Item('A', tooLong).End().Bytes(),
        TransferWriter(1, 2).Batch().Raw({'A', 0, 0, 0, 0, 0, 0, 0, 0, 'C', ':'}).Bytes()}) {
    disk.WriteTransfer(file);
    // The first pass, which counts the requests, meets the damage too.
    const RunResult r = disk.Run("Enter Enter");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(NormalModeDisk::Shows(r, kTextDamaged));
    // No new table file may be left behind, so the damage is found before any table work is kept.
    EXPECT_EQ(file, disk.Transfer()) << "left for the checker to look at";
    EXPECT_EQ(std::vector<std::string>{"C:\\A.COM 600"}, disk.TableRecords());
    EXPECT_FALSE(disk.HasNewTable());
  }
}

// Four names are listed for capture: one on another drive, one that climbs out of C: with "..", a
// host path, and A.COM. Only A.COM may reach the table.
TEST(NormalMode, NamesOutsideTheDriveAreNotCaptured) {
  NormalModeDisk disk;
  const auto d = disk.run().Mount('D');
  disk.WriteProgram("A.COM", 1, 600);
  // A real program is placed in D's directory, where the climbing name would lead if it were
  // followed, so the refusal cannot come from a missing file.
  disk.WriteProgram("../d/SECRET.COM", 2, 600);
  disk.WriteTransfer(TransferWriter(0, 1)
                         .Zero()
                         .Batch()
                         .Item('A', "D:\\SECRET.COM", 600)
                         .Item('A', "C:\\..\\..\\..\\d\\SECRET.COM", 600)
                         .Item('A', "/bin/sh")
                         .Item('A', "C:\\A.COM", 600)
                         .End()
                         .Bytes());
  const RunResult r = disk.Run("", {"/C", "C:"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(std::vector<std::string>{"C:\\A.COM 600"}, disk.TableRecords());
  // Listing a D: name must not make the program write a table on D.
  EXPECT_FALSE(std::filesystem::exists(d / TableHostName('D')));
}

}  // namespace
}  // namespace ravex::testing
