/*
 * Lays out drive C: for the kill-point tests. Each job's prepare step writes three programs, has
 * the program build a table from a TransferFile going 0 to 1, and marks that table hidden and
 * read-only; it then rewrites programs and writes the TransferFile for the change under test.
 * JobAfter wraps the prepare step and gives the rerun after a cut three Enter keys. Programs are
 * written with fixed times so every fresh layout is the same, byte for byte and stamp for stamp.
 */
#include "helpers/kill_point_jobs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>

#include "helpers/transfer_writer.h"
#include "platform/devices.h"
#include "support/file_ops.h"

namespace ravex::testing {

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kHiddenReadOnly =
    platform::kAttrHidden | platform::kAttrReadOnly | platform::kAttrArchive;

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

void WriteProgram(const fs::path& path, uint8_t seed, std::size_t length) {
  TransferBytes b(length);
  // The first three bytes are fixed; the rest come from i*13+seed, so at byte 3 seed 1 gives 40
  // and seed 2 gives 41, and each seed yields other contents.
  b[0] = 0xE9;
  b[1] = 0x20;
  b[2] = 0x00;
  for (std::size_t i = 3; i < length; ++i) b[i] = static_cast<uint8_t>(i * 13 + seed);
  WriteHostFile(path, b);
  // Every layout of the disk gets the same file times, which records keep.
  const time_t t = 1577880000 + seed * 60;
  const struct timespec when[2] = {{t, 0}, {t, 0}};
  Require(::utimensat(AT_FDCWD, path.c_str(), when, 0) == 0, "file time");
}

void DiskWithTable(const DriveDirs& dirs) {
  const fs::path c = dirs.at('C');
  WriteProgram(c / "A.COM", 1, 600);
  WriteProgram(c / "B.EXE", 2, 5000);
  WriteProgram(c / "D.SYS", 3, 800);
  // Zero then one batch adding all three programs, with the sizes just written, so the first run
  // builds a table of state 1.
  WriteHostFile(c / TransferHostName('C'), TransferWriter(0, 1)
                                               .Zero()
                                               .Batch()
                                               .Item('A', "C:\\A.COM", 600)
                                               .Item('A', "C:\\B.EXE", 5000)
                                               .Item('A', "C:\\D.SYS", 800)
                                               .End()
                                               .Bytes());
  // The first creation runs with a default job and no keys, and must end with status 0 before the
  // job under test starts.
  Require(RunProgramOn(dirs, KillPointJob{}, {}) == 0, "the first creation");
  platform::testing::TestMachineOptions options;
  options.drives = {{'C', c.string(), false}};
  // A second machine over the same host directory sets the attributes, since the program's own run
  // has ended.
  platform::testing::TestMachine tm(options);
  support::Runtime rt(tm.machine());
  Require(support::SetAttributes(rt, "C:\\RAVEXE-C.\xB0\xB0\xB0", kHiddenReadOnly) == 0,
          "table attributes");
}

KillPointJob JobAfter(std::function<void(const DriveDirs&)> prepare) {
  KillPointJob job;
  job.prepare = std::move(prepare);
  // One Enter for each question the rerun after a cut may ask.
  job.keysAgain = {{platform::keys::kEnter}, {platform::keys::kEnter}, {platform::keys::kEnter}};
  return job;
}

}  // namespace

KillPointJob SmallUpdateJob() {
  return JobAfter([](const DriveDirs& dirs) {
    DiskWithTable(dirs);
    const fs::path c = dirs.at('C');
    // B.EXE gets new contents and the 5100 bytes its 'U' item states.
    WriteProgram(c / "B.EXE", 5, 5100);
    WriteProgram(c / "E.COM", 7, 500);
    // D.SYS is gone from the disk before the TransferFile lists it as deleted.
    fs::remove(c / "D.SYS");
    WriteHostFile(c / TransferHostName('C'), TransferWriter(1, 2)
                                                 .Batch()
                                                 .Item('U', "C:\\B.EXE", 5100)
                                                 .Item('D', "C:\\D.SYS")
                                                 .Item('A', "C:\\E.COM", 500)
                                                 .End()
                                                 .Bytes());
  });
}

KillPointJob CreationOverOldTableJob() {
  return JobAfter([](const DriveDirs& dirs) {
    DiskWithTable(dirs);
    const fs::path c = dirs.at('C');
    WriteProgram(c / "B.EXE", 5, 5100);
    WriteProgram(c / "E.COM", 7, 500);
    // From state 0 again with a zero command first, so the old table is replaced by one built from
    // all four programs, D.SYS included since it is still on the disk.
    WriteHostFile(c / TransferHostName('C'), TransferWriter(0, 4)
                                                 .Zero()
                                                 .Batch()
                                                 .Item('A', "C:\\A.COM", 600)
                                                 .Item('A', "C:\\B.EXE", 5100)
                                                 .Item('A', "C:\\D.SYS", 800)
                                                 .Item('A', "C:\\E.COM", 500)
                                                 .End()
                                                 .Bytes());
  });
}

KillPointJob NothingToCaptureJob() {
  return JobAfter([](const DriveDirs& dirs) {
    DiskWithTable(dirs);
    const fs::path c = dirs.at('C');
    // A file that is not a program, so the batch adds no record and the update only moves the
    // table's state.
    WriteHostFile(c / "NOTES.TXT", TransferBytes(30, 'x'));
    WriteHostFile(c / TransferHostName('C'),
                  TransferWriter(1, 2).Batch().Item('A', "C:\\NOTES.TXT", 30).End().Bytes());
  });
}

}  // namespace ravex::testing
