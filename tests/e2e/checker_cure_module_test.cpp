// The checker and the cure module taking turns on one drive: the first
// listing builds the table, later changes update it, a file the cure module
// refused is followed by a fresh listing, and --cure asks for restoration.
#include "normal_mode_fixture.h"
#include "platform/cp866.h"

namespace ravex::testing {
namespace {

using Records = std::vector<std::string>;

// The host name of the side file that the checker writes on C: for a cure request. It is read at
// the E.COM request and must be gone once that request is accepted.
const std::string kSideHost = SideHostName('C');

// None of the checker's or the cure module's own files is ever an item.
void ExpectNoOwnFiles(const ReadTransferFile& t) {
  // No item name may contain RAVEX or ~RV2CUR, so both programs' tables, transfer and side files
  // stay out of every listing.
  for (const ReadRecord& r : t.records) {
    EXPECT_EQ(std::string::npos, r.name.find("RAVEX")) << r.name;
    EXPECT_EQ(std::string::npos, r.name.find("~RV2CUR")) << r.name;
  }
}

TEST(CheckerWithCureModule, ListingUpdateRefusalAndFreshListing) {
  CheckerDisk disk;
  disk.WriteProgram("A.COM", 1, 600);
  disk.WriteProgram("B.EXE", 2, 700);
  std::filesystem::create_directory(disk.dir() / "DOS");
  disk.WriteProgram("DOS/EDIT.COM", 3, 500);
  disk.WriteProgram("README.TXT", 4, 50);

  // The first check finds no table. It writes base 0 and current 1, a Z command, then one B batch
  // of A items for all four files, README.TXT included, closed by E.
  RunResult r = disk.Check();
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("C: 4 files listed afresh")) << r.out;
  ReadTransferFile t = disk.ReadTransfer();
  ASSERT_EQ(transfer::TransferOpenResult::kOpened, t.opened);
  EXPECT_EQ(0, t.error);
  EXPECT_EQ(0, t.base);
  EXPECT_EQ(1, t.current);
  EXPECT_EQ(
      (std::vector<ReadRecord>{
          Cmd('Z'), Cmd('B'), disk.ItemFor('A', "C:\\A.COM"), disk.ItemFor('A', "C:\\B.EXE"),
          disk.ItemFor('A', "C:\\DOS\\EDIT.COM"), disk.ItemFor('A', "C:\\README.TXT"), Cmd('E')}),
      t.records);
  EXPECT_EQ(600u, t.records[2].size);

  // The cure module, run with no keys, builds the table from that batch. The table keeps only the
  // three programs, records state 1 and cuts the transfer file down to the processed header.
  r = disk.Run("");
  ASSERT_EQ(0, r.status) << r.err;
  uint16_t state = 0;
  EXPECT_EQ((Records{"C:\\A.COM 600", "C:\\B.EXE 700", "C:\\DOS\\EDIT.COM 500"}),
            disk.TableRecords(&state));
  EXPECT_EQ(1, state);
  EXPECT_EQ(ProcessedHeader(1).size(), disk.Transfer().size());

  // B.EXE keeps its size: only its content has changed.
  const ReadRecord goneA = disk.ItemFor('D', "C:\\A.COM");
  std::filesystem::remove(disk.dir() / "A.COM");
  disk.WriteProgram("B.EXE", 9, 700);
  disk.WriteProgram("E.COM", 5, 300);
  // With a table present there is no Z, and the batch runs from base 1 to current 2. It holds a D
  // for A.COM, a U for B.EXE (changed at the same size) and an A for E.COM.
  r = disk.Check();
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("1 added, 1 deleted, 1 changed")) << r.out;
  t = disk.ReadTransfer();
  EXPECT_EQ(1, t.base);
  EXPECT_EQ(2, t.current);
  EXPECT_EQ((std::vector<ReadRecord>{Cmd('B'), goneA, disk.ItemFor('U', "C:\\B.EXE"),
                                     disk.ItemFor('A', "C:\\E.COM"), Cmd('E')}),
            t.records);
  r = disk.Run("");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ((Records{"C:\\B.EXE 700", "C:\\DOS\\EDIT.COM 500", "C:\\E.COM 300"}),
            disk.TableRecords(&state));
  EXPECT_EQ(2, state);

  // The table is lost while a batch waits: the cure module refuses the file
  // and the checker answers with a fresh listing above every state so far.
  std::filesystem::remove(disk.dir() / TableHostName('C'));
  disk.WriteProgram("F.COM", 6, 200);
  ASSERT_EQ(0, disk.Check().status);
  // Enter dismisses the no-table message, after which the transfer file reads base 0 and current
  // 0.
  r = disk.Run("Enter");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextNoTable));
  t = disk.ReadTransfer();
  ASSERT_EQ(0, t.base);
  ASSERT_EQ(0, t.current);

  // The fresh listing has a Z and every file. Its state is 4, above 1 and 2 and the refused
  // batch's 3.
  r = disk.Check();
  ASSERT_EQ(0, r.status) << r.err;
  t = disk.ReadTransfer();
  EXPECT_EQ(0, t.base);
  EXPECT_EQ(4, t.current);
  EXPECT_EQ((std::vector<ReadRecord>{Cmd('Z'), Cmd('B'), disk.ItemFor('A', "C:\\B.EXE"),
                                     disk.ItemFor('A', "C:\\DOS\\EDIT.COM"),
                                     disk.ItemFor('A', "C:\\E.COM"), disk.ItemFor('A', "C:\\F.COM"),
                                     disk.ItemFor('A', "C:\\README.TXT"), Cmd('E')}),
            t.records);
  ExpectNoOwnFiles(t);
  r = disk.Run("");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ((Records{"C:\\B.EXE 700", "C:\\DOS\\EDIT.COM 500", "C:\\E.COM 300", "C:\\F.COM 200"}),
            disk.TableRecords(&state));
  EXPECT_EQ(4, state);
}

TEST(CheckerWithCureModule, CureRequestAndSideFile) {
  CheckerDisk disk;
  disk.WriteProgram("E.COM", 5, 300);
  disk.WriteProgram("NOTES.TXT", 6, 40);
  ASSERT_EQ(0, disk.Check().status);
  ASSERT_EQ(0, disk.Run("").status);

  disk.WriteProgram("E.COM", 7, 310);
  disk.WriteProgram("NOTES.TXT", 8, 41);
  // With --cure, the NOTES.TXT change goes into an ordinary B batch. The changed executable goes
  // into an R batch, the restoration request, and the side file names it with a code page 866 note
  // of old and new size.
  RunResult r = disk.Check({"--cure", "C:"});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("1 changed executables not accepted")) << r.out;
  ReadTransferFile t = disk.ReadTransfer();
  EXPECT_EQ(1, t.base);
  EXPECT_EQ(2, t.current);
  EXPECT_EQ((std::vector<ReadRecord>{Cmd('B'), disk.ItemFor('U', "C:\\NOTES.TXT"), Cmd('E'),
                                     Cmd('R'), disk.ItemFor('U', "C:\\E.COM"), Cmd('E')}),
            t.records);
  ExpectNoOwnFiles(t);

  const TransferBytes side = ReadHostFile(disk.dir() / kSideHost);
  const std::string text(side.begin(), side.end());
  const std::string head = "Ravex to Cure tmp file v1\r\nC:\\E.COM\r\nC:\\E.COM  (";
  ASSERT_EQ(head, text.substr(0, head.size()));
  ASSERT_EQ("\r\n", text.substr(text.size() - 2));
  const std::string note = platform::Cp866ToUtf8(text.substr(head.size()));
  EXPECT_EQ(0u, note.find("было 300 байт, стало 310, изменен ")) << note;

  // Accepted on a run without --cure: the request and its side file go.
  r = disk.Check();
  ASSERT_EQ(0, r.status) << r.err;
  t = disk.ReadTransfer();
  EXPECT_EQ(3, t.current);
  EXPECT_EQ((std::vector<ReadRecord>{Cmd('B'), disk.ItemFor('U', "C:\\NOTES.TXT"), Cmd('E'),
                                     Cmd('B'), disk.ItemFor('U', "C:\\E.COM"), Cmd('E')}),
            t.records);
  EXPECT_FALSE(std::filesystem::exists(disk.dir() / kSideHost));
  r = disk.Run("");
  ASSERT_EQ(0, r.status) << r.err;
  // NOTES.TXT never enters the table, so only E.COM at its new size remains.
  EXPECT_EQ((Records{"C:\\E.COM 310"}), disk.TableRecords());
}

TEST(CheckerWithCureModule, PersonalTablesInTheTableDirectory) {
  CheckerDisk disk;
  disk.WriteProgram("A.COM", 1, 600);
  std::filesystem::create_directory(disk.dir() / "vd");
  // With --table-dir, the checker writes no transfer file in C:'s root. The cure module's /P /T
  // options then read and build the tables in C:\VD.
  RunResult r = disk.Check({"--table-dir", "C:\\VD", "C:"});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_FALSE(std::filesystem::exists(disk.dir() / TransferHostName('C')));
  r = disk.Run("", {"/P", "/TC:\\VD\\", "C:"});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(std::filesystem::exists(disk.dir() / "vd" / TableHostName('C')));
  EXPECT_EQ(ProcessedHeader(1).size(),
            ReadHostFile(disk.dir() / "vd" / TransferHostName('C')).size());

  // The tables now lying in the directory are not changes of the drive.
  r = disk.Check({"--table-dir", "C:\\VD", "C:"});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("no changes (state 1)")) << r.out;
}

TEST(CheckerCommandLine, HelpErrorsAndExitStatus) {
  CheckerDisk disk;
  RunResult r = disk.Check({"--help"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(0u, r.out.find("Usage: ravexchk [--cure] [--full] [--table-dir DIR] D: ...")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("RAVEXS-d.░░░")) << "UTF-8 on the host";

  r = disk.Check({"C:", "--bogus"});
  // An unknown argument exits with status 2. Drive errors below exit with 1.
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.err.find("unknown argument \"--bogus\"")) << r.err;
  // An argument's controls are shown escaped, never sent to the terminal.
  r = disk.Check({"C:", "--\x1b[2J\x1b]0;x\x07"});
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.err.find("unknown argument \"--\\x1b[2J\\x1b]0;x\\x07\""))
      << r.err;
  EXPECT_EQ(std::string::npos, r.err.find('\x1b')) << r.err;

  r = disk.Check({"Q:"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("Q: drive not mounted")) << r.err;

  // A write-protected drive cannot take the checker's files; the message
  // names the first, the snapshot, in UTF-8.
  const auto ro = disk.run().Mount('D', true);
  r = disk.Check({"D:"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos,
            r.err.find("cannot write D:\\RAVEXS-D.░░░: drive is write-protected"))
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(ro / TransferHostName('D')));

  disk.run().Mount('N', false, true);
  r = disk.Check({"N:"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("N: drive not ready")) << r.err;

  // The cure module answers --help itself, and its text lists /FON.
  r = disk.run().Run(RAVEXCM_PATH, {"--help"});
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.out.find("/FON")) << r.out;
}

}  // namespace
}  // namespace ravex::testing
