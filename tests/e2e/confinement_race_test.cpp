// The binaries against a racing attacker: while the checker lists, the cure
// module builds and updates the table and a file is restored, attacker
// processes swap entries of the drive (the TransferFile, the table,
// directories, a program) for links to a canary directory beside the drive,
// and for hard links to files in it, with RENAME_EXCHANGE in a tight loop.
// Afterwards the canary is unchanged byte for byte and mode for mode, no run
// ended by a signal, and neither the TransferFile nor the table describes a
// canary file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <map>
#include <memory>

#include "restoration_fixture.h"

namespace ravex::testing {
namespace {

namespace fs = std::filesystem;

// Everything about a directory tree that a write, a mode change or an
// attribute change would show, by path relative to its top.
std::map<std::string, std::string> Snapshot(const fs::path& top) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    struct stat st {};
    EXPECT_EQ(0, ::lstat(e.path().c_str(), &st));
    std::string what = std::to_string(st.st_mode) + " ";
    char attr[64] = {};
    const ssize_t n = ::lgetxattr(e.path().c_str(), "user.DOSATTRIB", attr, sizeof attr);
    if (n > 0) what += "attr=" + std::string(attr, static_cast<std::size_t>(n)) + " ";
    if (S_ISREG(st.st_mode)) {
      const TransferBytes b = ReadHostFile(e.path());
      what += std::string(b.begin(), b.end());
    }
    out[fs::relative(e.path(), top).string()] = what;
  }
  struct stat st {};
  EXPECT_EQ(0, ::stat(top.c_str(), &st));
  out["."] = std::to_string(st.st_mode);
  return out;
}

// The entries whose state differs, each with a short view of both states.
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
  std::map<std::string, std::pair<std::string, std::string>> both;
  for (const auto& [k, v] : a) both[k].first = v;
  for (const auto& [k, v] : b) both[k].second = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : both)
    if (v.first != v.second)
      out.push_back(k + ": " + v.first.substr(0, 24) + " -> " + v.second.substr(0, 24));
  return out;
}

// One entry of the drive and the bait it is swapped with: a symbolic link or
// a hard link to a canary file, kept in the attacker's own directory.
struct Bait {
  fs::path entry;
  fs::path bait;
  fs::path target;
  bool hard = false;
};

// One process per entry of the drive under attack, swapping it with its
// baits in turn as fast as it can: the entry is a bait about half of the
// time, and when the process loses the processor it stays so for a whole
// time slice.
class Swapper {
 public:
  explicit Swapper(const std::vector<Bait>& baits) {
    swaps_ = static_cast<std::atomic<uint64_t>*>(
        ::mmap(nullptr, sizeof *swaps_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    new (swaps_) std::atomic<uint64_t>(0);
    for (const Bait& b : baits) {
      Plant(b);
      auto it = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& e) { return e.path == b.entry; });
      if (it == entries_.end()) {
        Entry e;
        e.path = b.entry;
        e.name = b.entry.filename();
        e.dirFd = ::open(b.entry.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        entries_.push_back(std::move(e));
        it = entries_.end() - 1;
      }
      it->baits.push_back(b);
    }
  }
  ~Swapper() {
    Pause();
    for (const Entry& e : entries_) ::close(e.dirFd);
    ::munmap(swaps_, sizeof *swaps_);
  }
  // Only the entries a run works on are attacked, so that each attacker has
  // a processor to itself as far as the machine allows.
  void Resume(const std::vector<fs::path>& attacked) {
    for (Entry& e : entries_) {
      if (std::find(attacked.begin(), attacked.end(), e.path) == attacked.end()) continue;
      e.pid = ::fork();
      if (e.pid == 0) Loop(e);
    }
  }
  // Swapping stops, and every entry is put back in place, while the test
  // itself changes the drive.
  void Pause() {
    for (Entry& e : entries_) {
      if (e.pid <= 0) continue;
      ::kill(e.pid, SIGKILL);
      ::waitpid(e.pid, nullptr, 0);
      e.pid = -1;
      for (const Bait& b : e.baits) Replant(e, b);
    }
  }
  uint64_t swaps() const { return *swaps_; }

 private:
  struct Entry {
    fs::path path;
    std::string name;
    // The entry's directory, held open: a swapped directory above it must
    // not turn the attacker against the canary.
    int dirFd = -1;
    std::vector<Bait> baits;
    pid_t pid = -1;
  };

  static void Plant(const Bait& b) {
    if (b.hard)
      fs::create_hard_link(b.target, b.bait);
    else
      fs::create_symlink(b.target, b.bait);
  }
  static bool IsBait(const Bait& b) {
    std::error_code ec;
    if (!b.hard) return fs::is_symlink(b.bait, ec) && fs::read_symlink(b.bait, ec) == b.target;
    return !fs::is_symlink(b.bait, ec) && fs::equivalent(b.bait, b.target, ec);
  }
  static bool Exists(int dirFd, const char* name) {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  // A killed attacker may have left the entry swapped, or a swap whose way
  // back failed (the program renamed or removed the entry meanwhile) left
  // the drive's file with the attacker: it goes back.
  static void Replant(const Entry& e, const Bait& b) {
    if (IsBait(b)) return;
    std::error_code ec;
    if (IsBait({b.entry, b.entry, b.target, b.hard}) || !Exists(e.dirFd, e.name.c_str())) {
      ::renameat2(e.dirFd, e.name.c_str(), AT_FDCWD, b.bait.c_str(), RENAME_EXCHANGE);
      if (IsBait(b)) return;
      if (!Exists(e.dirFd, e.name.c_str()))
        ::renameat(AT_FDCWD, b.bait.c_str(), e.dirFd, e.name.c_str());
    }
    fs::remove_all(b.bait, ec);
    Plant(b);
  }
  // The attacker: system calls only, nothing that a fork could have left
  // locked.
  [[noreturn]] void Loop(const Entry& e) {
    for (std::size_t i = 0;; ++i) {
      const char* bait = e.baits[i % e.baits.size()].bait.c_str();
      if (::renameat2(e.dirFd, e.name.c_str(), AT_FDCWD, bait, RENAME_EXCHANGE) == 0) {
        swaps_->fetch_add(1, std::memory_order_relaxed);
        ::renameat2(e.dirFd, e.name.c_str(), AT_FDCWD, bait, RENAME_EXCHANGE);
      }
    }
  }

  std::vector<Entry> entries_;
  std::atomic<uint64_t>* swaps_ = nullptr;
};

// Lengths that only the canary's programs have.
constexpr uint32_t kCanaryLengths[] = {777, 555, 444};

// Each round runs the binaries nine times under attack.  Before the layer
// acted through descriptors, every run of this test failed on a busy
// machine: writes and mode changes through hard links in every round,
// and now and then a listing through a swapped directory, the more often the
// less the processors are shared.
constexpr int kRounds = 6;

TEST(ConfinementRace, NothingOutsideTheDriveIsTouchedOrListed) {
  uint64_t swaps = 0;
  for (int round = 0; round < kRounds; ++round) {
    RestorationDisk disk;
    const fs::path c = disk.dir();
    const fs::path canary = disk.run().root() / "canary";
    const fs::path attacker = disk.run().root() / "attacker";
    fs::create_directories(canary / "DOS");
    fs::create_directories(canary / "VD");
    fs::create_directories(attacker);
    WriteHostFile(canary / "secret.txt", TransferBytes{'s', 'e', 'c', 'r', 'e', 't'});
    WriteHostFile(canary / "hard.dat", TransferBytes(700, 'h'));
    WriteHostFile(canary / "table.dat", TransferBytes(300, 't'));
    // The canary's programs have the drive's names but lengths of their own,
    // so that a record of one shows by its length as well as by its name.
    WriteHostFile(canary / "DOS" / "EDIT.COM", TransferBytes(kCanaryLengths[0], 'e'));
    WriteHostFile(canary / "DOS" / "F.COM", TransferBytes(kCanaryLengths[1], 'f'));
    WriteHostFile(canary / "DOS" / "CANARY.COM", TransferBytes(kCanaryLengths[2], 'c'));
    ::chmod((canary / "secret.txt").c_str(), 0600);
    ::chmod((canary / "table.dat").c_str(), 0600);
    ::chmod((canary / "DOS" / "EDIT.COM").c_str(), 0600);

    fs::create_directories(c / "DOS");
    fs::create_directories(c / "VD");
    disk.WriteCom("A.COM", 1, 900);
    disk.WriteCom("DOS/EDIT.COM", 2, 500);
    disk.WriteCom("DOS/F.COM", 3, 600);
    const auto before = Snapshot(canary);

    const fs::path transfer = disk.TransferPath();
    const fs::path table = c / TableHostName('C');
    Swapper swapper({
        {transfer, attacker / "t-link", canary / "secret.txt"},
        {transfer, attacker / "t-hard", canary / "hard.dat", true},
        {c / "DOS", attacker / "dos-link", canary / "DOS"},
        {table, attacker / "e-link", canary / "table.dat"},
        {table, attacker / "e-hard", canary / "hard.dat", true},
        {c / "DOS" / "EDIT.COM", attacker / "edit-link", canary / "DOS" / "EDIT.COM"},
        {c / "VD", attacker / "vd-link", canary / "VD"},
    });
    std::vector<int> statuses;
    const auto run = [&](const std::vector<fs::path>& attacked, auto&& step) {
      swapper.Resume(attacked);
      statuses.push_back(step().status);
      swapper.Pause();
    };
    const fs::path dos = c / "DOS";
    const fs::path edit = dos / "EDIT.COM";
    const fs::path vd = c / "VD";
    // The checker lists the drive and writes the TransferFile; the cure
    // module reads it, sets its attributes, writes the table and reads the
    // programs; restoration writes a program back.
    run({dos}, [&] { return disk.Check(); });
    ::chmod(transfer.c_str(), 0444);  // a read-only TransferFile
    run({transfer}, [&] { return disk.Run(""); });
    disk.WriteCom("DOS/F.COM", 4, 610);
    run({dos, transfer}, [&] { return disk.Check(); });
    ::chmod(transfer.c_str(), 0444);
    run({table, dos}, [&] { return disk.Run(""); });
    disk.InfectCom("DOS/EDIT.COM");
    run({transfer, dos}, [&] { return disk.Check({"--cure", "C:"}); });
    run({edit, dos}, [&] { return disk.Restore("Gray+ Enter Enter Enter Enter Enter Enter"); });
    run({dos, transfer, table}, [&] { return disk.Check(); });
    // Personal tables: the checker's snapshot and TransferFile, and then the
    // table, in a directory of the drive.
    run({vd}, [&] { return disk.Check({"--table-dir", "C:\\VD", "C:"}); });
    run({vd}, [&] { return disk.Run("", {"/P", "/TC:\\VD\\", "C:"}); });
    swaps += swapper.swaps();

    for (const int status : statuses) EXPECT_LT(status, 128) << "round " << round;
    EXPECT_EQ(Differences(before, Snapshot(canary)), std::vector<std::string>{})
        << "round " << round;
    const auto outside = [](const std::string& name, uint32_t length) {
      return name.find("CANARY") != std::string::npos ||
             std::find(std::begin(kCanaryLengths), std::end(kCanaryLengths), length) !=
                 std::end(kCanaryLengths);
    };
    for (const std::string& record : disk.TableRecords()) {
      const auto space = record.rfind(' ');
      if (record.rfind("C:", 0) != 0 || space == std::string::npos) continue;  // no table
      EXPECT_FALSE(outside(record, static_cast<uint32_t>(std::atoi(record.c_str() + space + 1))))
          << "round " << round << ": " << record;
    }
    for (const ReadRecord& item : disk.ReadTransfer().records)
      EXPECT_FALSE(outside(item.name, item.size)) << "round " << round << ": " << item.name;
  }
  // The attacker did get its turns.
  EXPECT_GT(swaps, 100u * kRounds);
}

}  // namespace
}  // namespace ravex::testing
