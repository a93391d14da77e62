// The directory cache behind path resolution: a big directory is read once,
// not once per file, and yet no change is missed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dos_fixture.h"
#include "platform/host/dir_cache.h"
#include "platform/host/path_map.h"

namespace ravex::platform::host {
namespace {

// Moves a directory's modification time well into the past, as if its last
// change were long ago.
void AgeDirectory(const fs::path& dir) {
  const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

class DosDirCache : public ::testing::Test {
 protected:
  DosDirCache() {
    FillUpcaseTable(memory_);
    EXPECT_TRUE(OpenDriveRoot(root_, drive_));
  }

  bool Exists(const std::string& name) {
    ResolvedPath r;
    return mapper_.Resolve(drive_, {name}, r) == 0 && r.exists;
  }

  TempDir tmp_;
  std::string root_ = fs::canonical(tmp_.path()).string();
  Memory memory_;
  NameUpcaser upcaser_{memory_};
  DirCache cache_{upcaser_};
  PathMapper mapper_{cache_};
  DriveRoot drive_;
};

TEST_F(DosDirCache, ABigDirectoryIsReadOnce) {
  constexpr int kFiles = 5000;
  for (int i = 0; i < kFiles; ++i) WriteHostFile(fs::path(root_) / ("f" + std::to_string(i)), "");
  AgeDirectory(root_);
  for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(Exists("F" + std::to_string(i))) << i;
  EXPECT_FALSE(Exists("MISSING"));
  EXPECT_EQ(cache_.ListingsRead(), 1u);
}

TEST_F(DosDirCache, OwnAndForeignChangesAreSeen) {
  WriteHostFile(fs::path(root_) / "a", "");
  AgeDirectory(root_);
  ASSERT_TRUE(Exists("A"));
  // A change by someone else moves the directory's time.
  WriteHostFile(fs::path(root_) / "b", "");
  EXPECT_TRUE(Exists("B"));
  EXPECT_EQ(cache_.ListingsRead(), 2u);
  // A change made and then hidden by putting the time back is still caught by
  // the change time.
  AgeDirectory(root_);
  ASSERT_TRUE(Exists("B"));
  const uint64_t before = cache_.ListingsRead();
  WriteHostFile(fs::path(root_) / "c", "");
  AgeDirectory(root_);
  EXPECT_TRUE(Exists("C"));
  EXPECT_EQ(cache_.ListingsRead(), before + 1);
  // Our own changes are announced.
  cache_.Invalidate(root_);
  EXPECT_TRUE(Exists("C"));
  EXPECT_EQ(cache_.ListingsRead(), before + 2);
}

TEST_F(DosDirCache, AListingTakenJustAfterAChangeIsNotTrusted) {
  WriteHostFile(fs::path(root_) / "a", "");  // the directory changed just now
  ASSERT_TRUE(Exists("A"));
  // A second change in the same clock tick would not move the time; the cache
  // must read again rather than rely on it.
  WriteHostFile(fs::path(root_) / "b", "");
  EXPECT_TRUE(Exists("B"));
}

// Names that a listing taken just after a change holds are used as they are;
// only a name it lacks makes the directory be read again.
TEST_F(DosDirCache, AnUntrustedListingStillServesTheNamesItHolds) {
  for (const char* n : {"a", "b", "c"}) WriteHostFile(fs::path(root_) / n, "");
  ASSERT_TRUE(Exists("A"));
  const uint64_t listed = cache_.ListingsRead();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(Exists(i % 2 ? "B" : "C"));
  EXPECT_EQ(cache_.ListingsRead(), listed);
  WriteHostFile(fs::path(root_) / "d", "");
  EXPECT_TRUE(Exists("D"));
  EXPECT_FALSE(Exists("E"));
}

TEST_F(DosDirCache, ListingsAreSortedAndFiltered) {
  for (const char* n : {"b", "B", "a", "日本", "x\ty", "ё"}) WriteHostFile(fs::path(root_) / n, "");
  const auto list = cache_.List(root_, drive_.fd->get());
  ASSERT_TRUE(list);
  std::vector<std::string> hosts;
  for (const auto& e : *list) hosts.push_back(e.host);
  EXPECT_EQ(hosts, (std::vector<std::string>{"B", "a", "b", "ё"}));
  EXPECT_EQ(list->back().dos, "\xF1");
  const int file = ::open((root_ + "/a").c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(file, 0);
  EXPECT_EQ(cache_.List(root_ + "/a", file), nullptr);
  ::close(file);
}

}  // namespace
}  // namespace ravex::platform::host
