// The room check end to end: a disk so full that a new table cannot be
// written beside the old one.  The disk is a tiny tmpfs in a mount namespace
// of the test's own, so the host's real free space does not matter.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "helpers/run_binary.h"
#include "helpers/transfer_writer.h"

namespace ravex::testing {
namespace {

namespace fs = std::filesystem;

// A zero status means unshare can give this user a private mount namespace (-r maps the user to
// root, -m separates mounts) in which a tmpfs can be mounted; the mount ends with that namespace,
// so the host's /mnt is untouched.
bool CanMountPrivately() {
  return std::system(
             "unshare -rm sh -c 'mount -t tmpfs -o size=64k none /mnt' "
             ">/dev/null 2>&1") == 0;
}

// A missing file gives an empty string, so a check against "same\n" or "0\n" fails instead of
// stopping the test.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(NormalModeRoom, FullDiskRefusesTheUpdateAndKeepsEverything) {
  if (!CanMountPrivately()) GTEST_SKIP() << "no private mount namespace for a small disk";
  HeadlessRun run;
  const fs::path stage = run.root() / "stage", disk = run.root() / "disk";
  fs::create_directories(stage);
  fs::create_directories(disk);
  TransferWriter listing(0, 1);
  listing.Zero().Batch();
  // Forty programs of 1200 bytes, 48000 bytes in all, give the table enough size that a second
  // copy needs real room. Every byte lies between 0x40 and 0x71, since (k * 7 + i) % 50 is 0 to
  // 49.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "PROG" + std::to_string(i) + ".COM";
    std::string bytes(1200, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k)
      bytes[k] = static_cast<char>(0x40 + (k * 7 + i) % 50);
    std::ofstream(stage / name, std::ios::binary) << bytes;
    listing.Item('A', "C:\\" + name, 1200);
  }
  WriteHostFile(stage / "listing", listing.End().Bytes());
  // The update names just one program, yet applying it means writing a new table beside the old
  // one.
  WriteHostFile(stage / "update",
                TransferWriter(1, 2).Batch().Item('U', "C:\\PROG1.COM", 1200).End().Bytes());
  std::ofstream(run.root() / "enter.keys") << "Enter";
  const std::string table = TableHostName('C'), transfer = TransferHostName('C');
  // Creation first, then the update after the disk has been filled up.
  const std::string script =
      "set -e\n"
      "mount -t tmpfs -o size=512k none " +
      disk.string() +
      "\n"
      "cp " +
      stage.string() + "/*.COM " + disk.string() +
      "/\n"
      "cp " +
      stage.string() + "/listing '" + (disk / transfer).string() +
      "'\n"
      "export RAVEX_DRIVES=C=" +
      disk.string() + " RAVEX_KEYS=" + (run.root() / "enter.keys").string() +
      "\n"
      "RAVEX_SCREEN=" +
      (run.root() / "first.txt").string() +
      " " RAVEXCM_PATH
      " /C C:\n"
      "cp '" +
      (disk / table).string() + "' " + (run.root() / "table.before").string() +
      "\n"
      "cp " +
      stage.string() + "/update '" + (disk / transfer).string() +
      "'\n"
      "dd if=/dev/zero of=" +
      (disk / "FILL.TXT").string() +
      " bs=4k 2>/dev/null || true\n"
      "status=0\n"
      "RAVEX_SCREEN=" +
      (run.root() / "second.txt").string() +
      " " RAVEXCM_PATH
      " /C C: || status=$?\n"
      "echo $status > " +
      (run.root() / "status").string() +
      "\n"
      "cmp '" +
      (disk / table).string() + "' " + (run.root() / "table.before").string() + " && echo same > " +
      (run.root() / "table.same").string() +
      "\n"
      "cmp '" +
      (disk / transfer).string() + "' " + stage.string() + "/update && echo same > " +
      (run.root() / "transfer.same").string() + "\n";
  // Under set -e any failing step ends the script with a nonzero status, except dd, which is meant
  // to fail once the 512k disk is full, and the second run, whose status is saved instead. cmp
  // writes "same" only when the bytes match, so a missing marker file fails the checks below.
  std::ofstream(run.root() / "room.sh") << script;
  // A zero status here also proves the creation run and every copy succeeded, because set -e would
  // have stopped the script otherwise.
  ASSERT_EQ(0, std::system(("unshare -rm sh " + (run.root() / "room.sh").string()).c_str()));
  // A refusal for lack of room is not an error: the second run still exits 0.
  EXPECT_EQ(ReadText(run.root() / "status"), "0\n");
  EXPECT_NE(ReadText(run.root() / "second.txt")
                .find("На диске не хватает места для пеpесоздания таблиц!"),
            std::string::npos)
      << ReadText(run.root() / "second.txt");
  // The old table and the TransferFile are compared byte for byte with copies made before the disk
  // was filled.
  EXPECT_EQ(ReadText(run.root() / "table.same"), "same\n") << "the old table must stay as it was";
  EXPECT_EQ(ReadText(run.root() / "transfer.same"), "same\n")
      << "the TransferFile must stay unchanged";
}

}  // namespace
}  // namespace ravex::testing
