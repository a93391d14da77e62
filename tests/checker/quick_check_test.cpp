// The quick check and what it must not be fooled by, the upgrade of an older
// format's snapshot, and the surprises a hostile disk holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "checker/digest.h"
#include "checker/snapshot.h"
#include "helpers/checker_fixture.h"

namespace ravex::checker::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

void MarkProcessed(support::Runtime& rt) {
  transfer::TransferReader tr(rt);
  ASSERT_EQ(transfer::TransferOpenResult::kOpened, transfer::OpenTransferFile(tr, kTransferC));
  ASSERT_EQ(0, transfer::CloseTransferFile(tr, transfer::kMarkProcessed));
}

class QuickCheckTest : public CheckerTest {
 public:
  // Overwrites the file's bytes on the host and puts its modification time
  // back, as a virus that knows DOS stamps would.
  void Overwrite(const std::string& name, const std::string& content) {
    const fs::path p = tm.HostDir('C') / name;
    struct stat st {};
    ASSERT_EQ(0, ::stat(p.c_str(), &st));
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, p.c_str(), times, 0));
  }
  // The files the checker had to read in the last run.
  int Opens() { return tm.faults().Calls(platform::testing::DosOp::kOpen); }
};

TEST_F(QuickCheckTest, UnchangedFilesAreNotReadAgain) {
  for (int i = 0; i < 5; ++i) Put("C:\\F" + std::to_string(i) + ".COM", "same");
  ASSERT_EQ(0, Run({"C:"})) << err;
  MarkProcessed(rt);
  int before = Opens();
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ(2, Opens() - before) << "only the snapshot and the TransferFile";
  EXPECT_NE(std::string::npos, out.find("no changes")) << out;
  before = Opens();
  ASSERT_EQ(0, Run({"--full", "C:"})) << err;
  EXPECT_EQ(2 + 5, Opens() - before) << "--full reads every file";
}

// Each change keeps the size and the DOS time and date; only what the host
// tells beyond DOS gives it away.
TEST_F(QuickCheckTest, ChangesThatKeepSizeAndTimeAreFound) {
  struct Case {
    const char* what;
    std::function<void(QuickCheckTest&)> change;
  };
  const std::vector<Case> cases = {
      {"bytes changed, modification time put back (the change time moves)",
       [](QuickCheckTest& t) { t.Overwrite("A.COM", "bbbb"); }},
      {"replaced by another file with the same size and times",
       [](QuickCheckTest& t) {
         const fs::path p = t.tm.HostDir('C') / "A.COM";
         const fs::path other = t.tm.HostDir('C') / "other";
         std::ofstream(other, std::ios::binary) << "cccc";
         fs::last_write_time(other, fs::last_write_time(p));
         fs::rename(other, p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("C:\\A.COM", "aaaa");
    ASSERT_EQ(0, Run({"C:"})) << err;
    MarkProcessed(rt);
    c.change(*this);
    ASSERT_EQ(0, Run({"C:"})) << err;
    const Lines lines = ReadTransfer();
    ASSERT_EQ(4u, lines.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ((Lines{"B", "U C:\\A.COM 4", "E"}), Lines(lines.begin() + 1, lines.end()));
  }
}

// A change made with the change time put back too (here: the host's word
// is a lie) passes the quick check; --full reads every file and finds it.
TEST_F(QuickCheckTest, FullFindsWhatTheQuickCheckCannot) {
  Put("C:\\A.COM", "aaaa");
  ASSERT_EQ(0, Run({"C:"})) << err;
  MarkProcessed(rt);
  FileIdentity before;
  ASSERT_EQ(0, identify("C:\\A.COM", before));
  Overwrite("A.COM", "bbbb");
  const IdentifyFn honest = identify;
  identify = [honest, before](std::string_view path, FileIdentity& id) {
    const uint16_t rc = honest(path, id);
    if (rc == 0 && path == "C:\\A.COM") id = before;
    return rc;
  };
  // The file was rewritten in place: the listing meets the same inode.
  const IdentifyFoundFn honestFound = identifyFound;
  identifyFound = [honestFound, before](const platform::FindState& state, FileIdentity& id) {
    const uint16_t rc = honestFound(state, id);
    if (rc == 0 && id.inode == before.inode && id.device == before.device) id = before;
    return rc;
  };
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_NE(std::string::npos, out.find("no changes")) << out;
  ASSERT_EQ(0, Run({"--full", "C:"})) << err;
  EXPECT_EQ((Lines{"1>2", "B", "U C:\\A.COM 4", "E"}), ReadTransfer());
}

// A snapshot of an older format (FNV-1a 64 digests without identities, or
// SHA-256 digests) is carried over: no listing from scratch, the unchanged
// file is not reported, the changed one is, and the snapshot is written anew
// in the present format with the digests a fresh run makes.
TEST_F(QuickCheckTest, OlderFormatSnapshotsAreUpgraded) {
  batch = 1;  // each file read in a batch of its own: its old entry must follow it
  Put("C:\\A.COM", "aaaa");
  Put("C:\\B.COM", "bbbb");
  ASSERT_EQ(0, Run({"C:"})) << err;
  const struct {
    uint16_t version;
    DigestKind kind;
    std::string changed;
  } formats[] = {{kFirstSnapshotVersion, DigestKind::kFnv1a64, "BBBB"},
                 {kSecondSnapshotVersion, DigestKind::kSha256, "CCCC"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.version);
    MarkProcessed(rt);
    Snapshot present, old;
    const std::string now = Get(kSnapshotC);
    ASSERT_TRUE(DecodeSnapshot(Bytes(now.begin(), now.end()), 'C', present));
    old = present;
    for (FileEntry& e : old.files) {
      const std::string content = Get(e.name);
      e.digest = DigestOf(reinterpret_cast<const uint8_t*>(content.data()), content.size(), f.kind);
      e.kind = f.kind;
    }
    const Bytes oldBytes = EncodeOlderSnapshot(f.version, old);
    Put(kSnapshotC, std::string(oldBytes.begin(), oldBytes.end()));

    ASSERT_EQ(0, Run({"C:"})) << err;
    EXPECT_NE(std::string::npos, out.find("no changes")) << out;
    const std::string upgraded = Get(kSnapshotC);
    EXPECT_EQ(std::string("RVXCHKSN\3\0", 10), upgraded.substr(0, 10));
    Snapshot back;
    ASSERT_TRUE(DecodeSnapshot(Bytes(upgraded.begin(), upgraded.end()), 'C', back));
    EXPECT_EQ(present.files, back.files) << "the same digests and identities as a fresh run's";

    // And once more from the older format, with B.COM changed behind it.
    Put(kSnapshotC, std::string(oldBytes.begin(), oldBytes.end()));
    Overwrite("B.COM", f.changed);
    ASSERT_EQ(0, Run({"C:"})) << err;
    const std::string state = std::to_string(present.state);
    EXPECT_EQ((Lines{state + ">" + std::to_string(present.state + 1), "B", "U C:\\B.COM 4", "E"}),
              ReadTransfer());
  }
}

// A TransferFile replaced behind the checker's back forces a listing from
// scratch; the restoration request it held is not lost with it.
TEST_F(QuickCheckTest, ListingFromScratchKeepsAWaitingRequest) {
  Put("C:\\A.COM", "a");
  Put("C:\\B.COM", "b");
  ASSERT_EQ(0, Run({"C:"})) << err;
  MarkProcessed(rt);
  Put("C:\\A.COM", "x");
  ASSERT_EQ(0, Run({"--cure", "C:"})) << err;
  ASSERT_EQ((Lines{"1>2", "B", "E", "R", "U C:\\A.COM 1", "E"}), ReadTransfer());
  const std::string side = Get(kSideC);
  ASSERT_EQ(0, dos().Delete(kSnapshotC));

  ASSERT_EQ(0, Run({"--cure", "C:"})) << err;
  EXPECT_EQ(
      (Lines{"0>3", "Z", "B", "A C:\\A.COM 1", "A C:\\B.COM 1", "E", "R", "U C:\\A.COM 1", "E"}),
      ReadTransfer());
  EXPECT_EQ(side, Get(kSideC));
  EXPECT_NE(std::string::npos, out.find("restoration request of 1 files waiting")) << out;
  // The file still waits: the next run asks again rather than dropping it.
  MarkProcessed(rt);
  ASSERT_EQ(0, Run({"--cure", "C:"})) << err;
  EXPECT_EQ((Lines{"3>4", "B", "E", "R", "U C:\\A.COM 1", "E"}), ReadTransfer());
}

TEST_F(QuickCheckTest, HugeFilesAreReportedAndNeverRead) {
  Put("C:\\A.COM", "a");
  int before = Opens();
  ASSERT_EQ(0, Run({"--full", "C:"})) << err;
  const int withoutHuge = Opens() - before;
  // Sparse: 5 GiB on the host without taking the room.
  const fs::path huge = tm.HostDir('C') / "HUGE.DAT";
  std::ofstream(huge).close();
  fs::resize_file(huge, 5ull << 30);
  before = Opens();
  ASSERT_EQ(0, Run({"--full", "C:"})) << err;
  EXPECT_EQ(withoutHuge, Opens() - before) << "HUGE.DAT is never opened";
  EXPECT_EQ((Lines{"0>1", "Z", "B", "A C:\\A.COM 1", "E"}), ReadTransfer());
  EXPECT_NE(std::string::npos, err.find("C:\\HUGE.DAT: 4 GiB or larger")) << err;
}

// Two real directories that list alike are both walked; only a link back
// to a directory the walk is in is a loop.
TEST_F(QuickCheckTest, TwinDirectoriesAreBothChecked) {
  Put("C:\\A\\X.COM", "x");
  Put("C:\\A\\A\\X.COM", "x");
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ((Lines{"0>1", "Z", "B", "A C:\\A\\A\\X.COM 1", "A C:\\A\\X.COM 1", "E"}),
            ReadTransfer());
  EXPECT_EQ(std::string::npos, err.find("met again")) << err;
}

TEST_F(QuickCheckTest, ParallelDigestsComeInOrder) {
  for (int i = 0; i < 40; ++i)
    Put("C:\\D\\F" + std::to_string(100 + i) + ".COM",
        std::string(1000 + i * 5000, static_cast<char>('a' + i % 26)));
  jobs = 1;
  ASSERT_EQ(0, Run({"C:"})) << err;
  const std::string one = Get(kSnapshotC);
  ASSERT_EQ(0, dos().Delete(kSnapshotC));
  ASSERT_EQ(0, dos().Delete(kTransferC));
  jobs = 4;
  ASSERT_EQ(0, Run({"C:"})) << err;
  Snapshot a, b;
  const std::string four = Get(kSnapshotC);
  ASSERT_TRUE(DecodeSnapshot(Bytes(one.begin(), one.end()), 'C', a));
  ASSERT_TRUE(DecodeSnapshot(Bytes(four.begin(), four.end()), 'C', b));
  EXPECT_EQ(a.files, b.files);
  // Read a few files at a time, the last batch short.
  MarkProcessed(rt);
  jobs = 2;
  batch = 3;
  ASSERT_EQ(0, Run({"--full", "C:"})) << err;
  EXPECT_NE(std::string::npos, out.find("no changes")) << out;
  EXPECT_EQ(four, Get(kSnapshotC));
  ASSERT_EQ(40u, b.files.size());
  const std::string content = Get(b.files[7].name);
  EXPECT_EQ(DigestOf(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
            b.files[7].digest);
}

}  // namespace
}  // namespace ravex::checker::testing
