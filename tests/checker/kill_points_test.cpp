// A run of the checker killed at each of its file operations in turn, then
// simply run again: the disk must end as one uninterrupted run leaves it.
// The run under test goes on in a forked child whose machine stops dead at
// the chosen call, as a kill would stop it.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "checker/snapshot.h"
#include "helpers/checker_fixture.h"

namespace ravex::checker::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::FaultDos;

// Every file of a host directory and its bytes; a snapshot by what it says
// of the files, since the host gives every copy new inodes and times.
std::map<std::string, std::string> DiskState(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = fs::relative(e.path(), dir).string();
    if (name.starts_with("RAVEXS-")) {
      Snapshot s;
      if (!DecodeSnapshot(Bytes(bytes.begin(), bytes.end()), 'C', s)) {
        files[name] = "damaged snapshot";
        continue;
      }
      std::ostringstream text;
      text << "state " << s.state;
      for (const FileEntry& f : s.files)
        text << "\n"
             << f.name << " " << f.size << " " << static_cast<int>(f.kind) << " "
             << std::string(f.digest.begin(), f.digest.end());
      bytes = text.str();
    }
    files[name] = bytes;
  }
  return files;
}

std::string Difference(const std::map<std::string, std::string>& a,
                       const std::map<std::string, std::string>& b) {
  std::string text;
  for (const auto& [name, bytes] : a) {
    const auto other = b.find(name);
    if (other == b.end())
      text += name + " missing\n";
    else if (other->second != bytes)
      text += name + " differs: " + ::testing::PrintToString(bytes) + " against " +
              ::testing::PrintToString(other->second) + "\n";
  }
  for (const auto& [name, bytes] : b)
    if (!a.contains(name)) text += name + " left over\n";
  return text;
}

// Times and attributes (user.DOSATTRIB) come along: they are in the items.
void CopyDisk(const fs::path& from, const fs::path& to) {
  for (const auto& e : fs::directory_iterator(to)) fs::remove_all(e.path());
  const std::string cp = "cp -a '" + from.string() + "/.' '" + to.string() + "'";
  ASSERT_EQ(0, std::system(cp.c_str()));
}

class KillPointTest : public CheckerTest {
 public:
  KillPointTest() { jobs = 1; }

  // Runs args killed at each call in turn; returns how many kill points there
  // were, each checked against the uninterrupted run.  A run that finds the
  // killed run past its point of no return finishes it and then does its
  // own check, so it is held against an uninterrupted run and one more
  // (the same but for a request that is written afresh on every run).
  int EveryKillPoint(const std::vector<std::string>& args) {
    const fs::path disk = tm.HostDir('C');
    const fs::path before = disk.parent_path() / (disk.filename().string() + "-before");
    fs::create_directories(before);
    CopyDisk(disk, before);
    EXPECT_EQ(0, Run(args)) << err;
    const bool afresh = out.find("listed afresh") != std::string::npos;
    const auto once = DiskState(disk);
    EXPECT_EQ(0, Run(args)) << err;
    const auto twice = DiskState(disk);
    int points = 0, failed = 0;
    for (int n = 1;; ++n) {
      CopyDisk(before, disk);
      const pid_t child = ::fork();
      if (child == 0) {
        tm.faults().StopDeadAt(n);
        Run(args);
        std::_Exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      if (!WIFEXITED(status)) {
        ADD_FAILURE() << "the child did not end by itself at call " << n;
        break;
      }
      if (WEXITSTATUS(status) != FaultDos::kStoppedDead) break;  // the run got to its end
      ++points;
      SCOPED_TRACE("killed at call " + std::to_string(n));
      EXPECT_EQ(0, Run(args)) << err;
      if (!afresh) {
        EXPECT_EQ(std::string::npos, out.find("listed afresh")) << out;
      }
      const bool finished = out.find("interrupted last run was finished") != std::string::npos;
      const auto& expected = finished ? twice : once;
      const auto now = DiskState(disk);
      const bool same = expected == now;
      EXPECT_TRUE(same) << Difference(expected, now);
      failed += !same;
    }
    fs::remove_all(before);
    std::printf("%d of %d kill points recovered\n", points - failed, points);
    return points;
  }
};

TEST_F(KillPointTest, UpdateWithARestorationRequest) {
  Put("C:\\A.COM", "a");
  Put("C:\\B.EXE", "MZb");
  Put("C:\\DOC\\C.TXT", "c");
  ASSERT_EQ(0, Run({"C:"})) << err;
  transfer::TransferReader tr(rt);
  ASSERT_EQ(transfer::TransferOpenResult::kOpened, transfer::OpenTransferFile(tr, kTransferC));
  ASSERT_EQ(0, transfer::CloseTransferFile(tr, transfer::kMarkProcessed));
  // Hidden and read-only, so the attributes must be carried over, too.
  ASSERT_EQ(0, dos().SetAttributes(kTransferC, platform::kAttrHidden | platform::kAttrReadOnly));
  Put("C:\\A.COM", "infected");
  Put("C:\\DOC\\C.TXT", "cc");
  ASSERT_EQ(0, dos().Delete("C:\\B.EXE"));
  Put("C:\\NEW.COM", "n");
  EXPECT_GT(EveryKillPoint({"--cure", "C:"}), 10);
}

TEST_F(KillPointTest, FirstListing) {
  Put("C:\\A.COM", "a");
  Put("C:\\DOC\\C.TXT", "c");
  EXPECT_GT(EveryKillPoint({"C:"}), 5);
}

TEST_F(KillPointTest, DroppedRequest) {
  Put("C:\\A.COM", "a");
  ASSERT_EQ(0, Run({"C:"})) << err;
  Put("C:\\A.COM", "x");
  ASSERT_EQ(0, Run({"--cure", "C:"})) << err;
  ASSERT_TRUE(Exists(kSideC));
  Put("C:\\A.COM", "a");
  EXPECT_GT(EveryKillPoint({"--cure", "C:"}), 5);
}

}  // namespace
}  // namespace ravex::checker::testing
