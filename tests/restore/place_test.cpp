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

  // The rebuilt EDIT.CBF takes the name; the copy name is the first free
  // one, as the placement found it before the engine ran.
  int16_t Restore() {
    const PlacementNames names{"C:\\EDIT.CBF",
                               FreeDerivedName(rt, "C:\\EDIT.COM", kCopySuffix).value()};
    return PutRestoredFile(rt, names, "C:\\EDIT.COM", copy);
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
    PlacementNames names{"untouched", "untouched"};
    const int16_t r = MakePlacementNames(rt, c.name, names);
    EXPECT_EQ(c.output ? kPlaced : kNoExtension, r);
    EXPECT_EQ(c.output ? c.output : "untouched", names.output);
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
  PlacementNames names;
  EXPECT_EQ(kPlaced, MakePlacementNames(rt, "C:\\SALES.DLL", names));
  EXPECT_EQ("C:\\SALES~2.DBF", names.output);
  EXPECT_EQ("C:\\SALES.DVR", names.copy);
  EXPECT_EQ((Bytes{'d', 'b'}), Get("SALES.DBF"));

  for (int n = 1; n <= 99; ++n) Put(NameVariant("X.SVR", n), Bytes{1});
  Put("X.SYS", infected);
  Put("X.SVR", Bytes{2});
  Put("X.SBF", rebuilt);
  names = {"untouched", "untouched"};
  EXPECT_EQ(kNoFreeName, MakePlacementNames(rt, "C:\\X.SYS", names));
  EXPECT_EQ("untouched", names.output);
  EXPECT_EQ("untouched", names.copy);
  EXPECT_EQ((Bytes{2}), Get("X.SVR"));
  std::string aside = "untouched";
  EXPECT_EQ(kNoFreeName, PutAside(rt, "C:\\X.SYS", aside));
  EXPECT_EQ("", aside);
  EXPECT_EQ(infected, Get("X.SYS"));
  EXPECT_EQ(std::vector<int16_t>{}, shown);
}

// The rebuilt file takes the name by renames alone, wearing the file's
// attributes; nothing is written into the file, so that no instant finds
// the name holding half of one file and half of the other.
TEST_F(PlaceTest, TheRebuiltFileTakesTheNameWithTheFilesAttributes) {
  for (const uint8_t attributes :
       {uint8_t{platform::kAttrArchive}, uint8_t{platform::kAttrReadOnly | platform::kAttrArchive},
        uint8_t{platform::kAttrHidden | platform::kAttrSystem}}) {
    SCOPED_TRACE(static_cast<int>(attributes));
    Put("EDIT.COM", infected);
    Put("EDIT.CBF", rebuilt);
    support::SetAttributes(rt, "C:\\EDIT.COM", attributes);
    const ino_t inode = Inode("EDIT.CBF");
    const support::FileStamp stamp = StampOf("C:\\EDIT.CBF");

    EXPECT_EQ(kPlaced, Restore());
    EXPECT_EQ(rebuilt, Get("EDIT.COM"));
    EXPECT_EQ(inode, Inode("EDIT.COM")) << "renamed";
    EXPECT_EQ(attributes, Attributes("EDIT.COM"));
    EXPECT_EQ(stamp, StampOf("C:\\EDIT.COM"));
    EXPECT_EQ("C:\\EDIT.CVR", copy);
    EXPECT_EQ(infected, Get("EDIT.CVR"));
    EXPECT_EQ(0, Attributes("EDIT.CVR"));
    EXPECT_FALSE(Exists("EDIT.CBF"));
    EXPECT_EQ(std::vector<int16_t>{}, shown);
    support::SetAttributes(rt, "C:\\EDIT.COM", 0);
    std::filesystem::remove(Host("EDIT.CVR"));
  }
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

// The result says whether the rebuilt bytes hold the name.  When they do
// not and the infected file still does, with its own attributes, they go:
// the table rebuilds them whenever the file can be replaced.  When a failure
// leaves the name empty, neither file is lost.
TEST_F(PlaceTest, NoFailureOnTheWayLosesEitherFile) {
  const struct {
    const char* what;
    int after;  // renames that succeed first
    int count;  // renames that fail then
    int16_t result;
    const char* atName;  // "infected", or nothing
    bool copyKept, outputKept;
  } cases[] = {
      {"the infected file cannot go aside", 0, 1, kNotPlaced, "infected", false, false},
      {"the rebuilt file cannot take the name", 1, 1, kNotPlaced, "infected", false, false},
      {"neither it nor the infected file can", 1, 2, kNotPlaced, nullptr, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("EDIT.COM", infected);
    Put("EDIT.CBF", rebuilt);
    support::SetAttributes(rt, "C:\\EDIT.COM", platform::kAttrReadOnly | platform::kAttrArchive);
    std::filesystem::remove(Host("EDIT.CVR"));
    tm.faults().Fail(DosOp::kRename, platform::kErrAccessDenied, c.after, c.count);
    EXPECT_EQ(c.result, Restore());
    tm.faults().Clear();
    if (c.atName) {
      EXPECT_EQ(infected, Get("EDIT.COM"));
      EXPECT_EQ(platform::kAttrReadOnly | platform::kAttrArchive, Attributes("EDIT.COM"));
    } else {
      EXPECT_FALSE(Exists("EDIT.COM"));
    }
    EXPECT_EQ(c.copyKept, Exists("EDIT.CVR"));
    if (c.copyKept) {
      EXPECT_EQ(infected, Get("EDIT.CVR"));
    }
    EXPECT_EQ(c.copyKept ? "C:\\EDIT.CVR" : "", copy);
    EXPECT_EQ(c.outputKept, Exists("EDIT.CBF"));
    if (c.outputKept) {
      EXPECT_EQ(rebuilt, Get("EDIT.CBF"));
    }
    EXPECT_EQ(std::vector<int16_t>{}, shown);
    support::SetAttributes(rt, "C:\\EDIT.COM", 0);
  }
}

// DOS does not rename a file that another program has open.
TEST_F(PlaceTest, AFileHeldElsewhereIsNotPlaced) {
  const int fd = ::open(Host("EDIT.COM").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ::flock(fd, LOCK_SH));
  EXPECT_EQ(kNotPlaced, Restore());
  ::close(fd);
  EXPECT_EQ(infected, Get("EDIT.COM"));
  EXPECT_FALSE(Exists("EDIT.CBF"));
  EXPECT_FALSE(Exists("EDIT.CVR"));
}

// Only copies this run made are deleted; the old ones stay where they are.
TEST_F(PlaceTest, UnrestoredFilesAndTheirCopies) {
  Put("EDIT.CVR", Bytes{1, 2, 3});
  EXPECT_EQ(kPlaced, PutAside(rt, "C:\\EDIT.COM", copy));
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
    PlacementNames names;
    ASSERT_EQ(kPlaced, MakePlacementNames(rt, "C:\\" + name, names));
    const std::string output = names.output;
    EXPECT_NE("C:\\" + name, output);
    Put(output.substr(3), rebuilt);
    EXPECT_EQ(kPlaced, PutRestoredFile(rt, names, "C:\\" + name, copy));
    EXPECT_EQ(rebuilt, Get(name));
    EXPECT_EQ("C:\\PROG~1.OVR", copy);
    EXPECT_EQ(infected, Get(copy.substr(3)));
    EXPECT_FALSE(Exists(output.substr(3)));
    std::filesystem::remove(Host(copy.substr(3)));
  }
}

}  // namespace
}  // namespace ravex::restore::testing
