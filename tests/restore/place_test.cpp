// Putting rebuilt files in place: the names beside the file, the copy of the
// infected file, and that no way through loses either file.
#include "restore/place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/testing/fault_dos.h"
#include "restore/free_space.h"
#include "restore_fixture.h"

namespace ravex::restore::testing {
namespace {

using platform::testing::DosOp;

class PlaceTest : public RestoreFixture {
 protected:
  PlaceTest() {
    Put("EDIT.COM", infected);
    Put("EDIT.CBF", rebuilt);
  }

  ino_t Inode(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(0, ::stat(Host(name).c_str(), &st)) << name;
    return st.st_ino;
  }

  int16_t Attributes(const std::string& name) { return support::GetAttributes(rt, "C:\\" + name); }

  int16_t Restore() {
    return PutRestoredFile(rt, "C:\\EDIT.CBF", "C:\\EDIT.COM", kPutRestored, copy);
  }

  std::string copy;

  const Bytes infected = Random(5000, 60);
  const Bytes rebuilt = Random(4000, 61);
};

TEST_F(PlaceTest, DerivedNames) {
  const struct {
    const char* name;
    const char* output;  // null: refused
  } cases[] = {
      {"C:\\DOS\\EDIT.COM", "C:\\DOS\\EDIT.CBF"},
      {"A.EXE", "A.EBF"},
      {"C:\\X.PR", nullptr},
      {"C:\\X", nullptr},
      {"X.C", nullptr},
      {"C:\\.COM", nullptr},
      {"C:\\DIR\\A.\\BC", nullptr},
      {"C:\\A\\..COM", nullptr},
      {"C:\\*.COM", nullptr},
      {"C:\\X.CBF", "C:\\X~1.CBF"},  // the usual output would be the file itself
      {"C:\\X.cbf", "C:\\X~1.cBF"},
      {"C:\\X.CVR", "C:\\X.CBF"},  // its copy is a variant, but it has one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer = "untouched";
    const int16_t r = MakeOutputName(rt, c.name, buffer);
    EXPECT_EQ(c.output ? kPlaced : kNoExtension, r);
    EXPECT_EQ(c.output ? c.output : "untouched", buffer);
  }
  EXPECT_EQ("C:\\DOS\\EDIT.CVR", CopyNameOf("C:\\DOS\\EDIT.COM").value_or(""));
}

TEST_F(PlaceTest, NameVariantsKeepEightCharacters) {
  const struct {
    const char* derived;
    int n;
    const char* variant;
  } cases[] = {
      {"C:\\DOS\\EDIT.CBF", 1, "C:\\DOS\\EDIT~1.CBF"},
      {"C:\\LONGNAME.CVR", 1, "C:\\LONGNA~1.CVR"},
      {"C:\\LONGNAME.CVR", 10, "C:\\LONGN~10.CVR"},
      {"C:\\DIR.X\\AB.EBF", 3, "C:\\DIR.X\\AB~3.EBF"},
      {"A.EVR", 99, "A~99.EVR"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.variant, NameVariant(c.derived, c.n)) << c.derived;
}

// Names beside the file belong to the user as soon as something stands
// there: SALES.DBF is a dBase table, not the rebuilt SALES.DLL.
TEST_F(PlaceTest, DerivedNamesNeverTakeWhatIsThere) {
  Put("SALES.DLL", infected);
  Put("SALES.DBF", Bytes{'d', 'b'});
  std::filesystem::create_directory(Host("SALES~1.DBF"));
  std::string output;
  EXPECT_EQ(kPlaced, MakeOutputName(rt, "C:\\SALES.DLL", output));
  EXPECT_EQ("C:\\SALES~2.DBF", output);
  EXPECT_EQ((Bytes{'d', 'b'}), Get("SALES.DBF"));

  for (int n = 1; n <= 99; ++n) Put(NameVariant("X.SVR", n), Bytes{1});
  Put("X.SYS", infected);
  Put("X.SVR", Bytes{2});
  Put("X.SBF", rebuilt);
  std::string copy = "untouched";
  EXPECT_EQ(kNoFreeName, MakeOutputName(rt, "C:\\X.SYS", copy));
  EXPECT_EQ("untouched", copy);
  EXPECT_EQ(kNoFreeName, PutRestoredFile(rt, "C:\\X.SBF", "C:\\X.SYS", kPutRestored, copy));
  EXPECT_EQ("", copy);
  EXPECT_EQ(infected, Get("X.SYS"));
  EXPECT_FALSE(Exists("X.SBF")) << "the rebuilt bytes can be made again";
  EXPECT_EQ((Bytes{2}), Get("X.SVR"));
  EXPECT_EQ(kNoFreeName, PutRestoredFile(rt, "", "C:\\X.SYS", kPutAside, copy));
  EXPECT_EQ(infected, Get("X.SYS"));
  EXPECT_EQ(std::vector<int16_t>{}, shown);
}

TEST_F(PlaceTest, WithRoomTheRebuiltBytesGoIntoTheFileItself) {
  support::SetAttributes(rt, "C:\\EDIT.COM", platform::kAttrReadOnly | platform::kAttrArchive);
  const int16_t attributes = Attributes("EDIT.COM");
  const ino_t inode = Inode("EDIT.COM");
  const support::FileStamp stamp = StampOf("C:\\EDIT.CBF");

  EXPECT_EQ(kPlaced, Restore());
  EXPECT_EQ(rebuilt, Get("EDIT.COM"));
  EXPECT_EQ(inode, Inode("EDIT.COM")) << "written in place";
  EXPECT_EQ(attributes, Attributes("EDIT.COM"));
  EXPECT_EQ(stamp, StampOf("C:\\EDIT.COM"));
  EXPECT_EQ("C:\\EDIT.CVR", copy);
  EXPECT_EQ(infected, Get("EDIT.CVR"));
  EXPECT_EQ(0, Attributes("EDIT.CVR"));
  EXPECT_FALSE(Exists("EDIT.CBF"));
  EXPECT_EQ(std::vector<int16_t>{}, shown);
}

// An old copy, read-only or not, is the user's: the new one takes a variant.
TEST_F(PlaceTest, AnOldCopyStaysAndTheNewOneTakesAVariant) {
  Put("EDIT.CVR", Bytes{1, 2, 3});
  support::SetAttributes(rt, "C:\\EDIT.CVR", platform::kAttrReadOnly);
  EXPECT_EQ(kPlaced, Restore());
  EXPECT_EQ("C:\\EDIT~1.CVR", copy);
  EXPECT_EQ(rebuilt, Get("EDIT.COM"));
  EXPECT_EQ(infected, Get("EDIT~1.CVR"));
  EXPECT_EQ((Bytes{1, 2, 3}), Get("EDIT.CVR"));
  EXPECT_EQ(platform::kAttrReadOnly, Attributes("EDIT.CVR"));
}

TEST_F(PlaceTest, WithoutRoomOrForAHiddenFileTheFilesAreRenamed) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden file" : "no free space");
    Put("EDIT.COM", infected);
    Put("EDIT.CBF", rebuilt);
    if (hidden) {
      support::SetAttributes(rt, "C:\\EDIT.COM", platform::kAttrHidden);
    } else {
      tm.faults().Fail(DosOp::kFreeSpace, platform::kErrInvalidDrive);
    }
    const int16_t attributes = Attributes("EDIT.COM");
    const ino_t inode = Inode("EDIT.CBF");
    EXPECT_EQ(kPlaced, Restore());
    EXPECT_EQ(rebuilt, Get("EDIT.COM"));
    EXPECT_EQ(inode, Inode("EDIT.COM")) << "renamed";
    EXPECT_EQ(attributes, Attributes("EDIT.COM"));
    EXPECT_EQ(infected, Get("EDIT.CVR"));
    EXPECT_FALSE(Exists("EDIT.CBF"));
    tm.faults().Clear();
    support::SetAttributes(rt, "C:\\EDIT.COM", 0);
    std::filesystem::remove(Host("EDIT.CVR"));
  }
}

// The result says whether the rebuilt bytes hold the name.  When they do
// not and the infected file still does, they go: the table rebuilds them
// whenever the file can be replaced.
TEST_F(PlaceTest, NoFailureOnTheWayLosesEitherFile) {
  const struct {
    const char* what;
    DosOp op;
    int after;
    int16_t result;
    Bytes name, copy;
    std::vector<int16_t> messages;
  } cases[] = {
      // The copy is one write and the zero-length write that ends it.
      {"the in-place write fails",
       DosOp::kWrite,
       2,
       kPlaced,
       rebuilt,
       infected,
       {support::kMsgWrite, kMsgCopyFailed}},
      {"making the copy fails",
       DosOp::kWrite,
       0,
       kPlaced,
       rebuilt,
       infected,
       {support::kMsgWrite, kMsgCopyFailed}},
      {"the in-place open fails",
       DosOp::kOpen,
       2,
       kNotPlaced,
       infected,
       infected,
       {support::kMsgOpenForModify, kMsgCopyFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("EDIT.COM", infected);
    Put("EDIT.CBF", rebuilt);
    std::filesystem::remove(Host("EDIT.CVR"));
    shown.clear();
    tm.faults().Fail(c.op, platform::kErrWriteFault, c.after);
    EXPECT_EQ(c.result, Restore());
    tm.faults().Clear();
    EXPECT_EQ(c.name, Get("EDIT.COM"));
    EXPECT_EQ(c.copy, Get("EDIT.CVR"));
    EXPECT_EQ("C:\\EDIT.CVR", copy);
    EXPECT_FALSE(Exists("EDIT.CBF"));
    EXPECT_EQ(c.messages, shown);
  }
}

// Another program holding the file keeps it from being written in place,
// and renaming cannot put anything where it stands.
TEST_F(PlaceTest, AFileHeldElsewhereIsNotPlaced) {
  const int fd = ::open(Host("EDIT.COM").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ::flock(fd, LOCK_SH));
  EXPECT_EQ(kNotPlaced, Restore());
  ::close(fd);
  EXPECT_EQ(infected, Get("EDIT.COM"));
  EXPECT_FALSE(Exists("EDIT.CBF"));
}

TEST_F(PlaceTest, AFailedSecondRenameIsUndone) {
  tm.faults().Fail(DosOp::kFreeSpace, platform::kErrInvalidDrive);
  tm.faults().Fail(DosOp::kRename, platform::kErrAccessDenied, 1);
  EXPECT_EQ(kNotPlaced, Restore());
  EXPECT_EQ(infected, Get("EDIT.COM"));
  EXPECT_FALSE(Exists("EDIT.CBF"));
  EXPECT_FALSE(Exists("EDIT.CVR"));
  EXPECT_EQ("", copy);
}

// Only copies this run made are deleted; the old ones stay where they are.
TEST_F(PlaceTest, UnrestoredFilesAndTheirCopies) {
  Put("EDIT.CVR", Bytes{1, 2, 3});
  EXPECT_EQ(kPlaced, PutRestoredFile(rt, "", "C:\\EDIT.COM", kPutNothing, copy));
  EXPECT_EQ((Bytes{1, 2, 3}), Get("EDIT.CVR"));
  EXPECT_EQ(infected, Get("EDIT.COM"));

  EXPECT_EQ(kPlaced, PutRestoredFile(rt, "", "C:\\EDIT.COM", kPutAside, copy));
  EXPECT_EQ("C:\\EDIT~1.CVR", copy);
  EXPECT_FALSE(Exists("EDIT.COM"));
  EXPECT_EQ(infected, Get("EDIT~1.CVR"));

  DeleteInfectedCopy(rt, copy);
  EXPECT_FALSE(Exists("EDIT~1.CVR"));
  EXPECT_EQ((Bytes{1, 2, 3}), Get("EDIT.CVR"));
  DeleteInfectedCopy(rt, copy);
  DeleteInfectedCopy(rt, "");
  EXPECT_EQ(std::vector<int16_t>{}, shown);
}

// PROG.OVR is its own copy name and PROG.OBF its own output name: both are
// restored like any other file, their copies under a variant.
TEST_F(PlaceTest, FilesWhoseNamesEndLikeTheDerivedOnesAreRestoredToo) {
  for (const std::string name : {"PROG.OVR", "PROG.OBF"}) {
    SCOPED_TRACE(name);
    Put(name, infected);
    std::string output;
    ASSERT_EQ(kPlaced, MakeOutputName(rt, "C:\\" + name, output));
    EXPECT_NE("C:\\" + name, output);
    Put(output.substr(3), rebuilt);
    EXPECT_EQ(kPlaced, PutRestoredFile(rt, output, "C:\\" + name, kPutRestored, copy));
    EXPECT_EQ(rebuilt, Get(name));
    EXPECT_EQ("C:\\PROG~1.OVR", copy);
    EXPECT_EQ(infected, Get(copy.substr(3)));
    EXPECT_FALSE(Exists(output.substr(3)));
    std::filesystem::remove(Host(copy.substr(3)));
  }
}

}  // namespace
}  // namespace ravex::restore::testing
