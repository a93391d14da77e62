// Putting rebuilt files in place: the names beside the file, the copy of the
// infected file, and that no way through loses either file.
#include "restore/place.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

  void Restore() { PutRestoredFile(rt, "C:\\EDIT.CBF", "C:\\EDIT.COM", kPutRestored); }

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
      {"C:\\X.CBF", nullptr},  // the output would be the file itself
      {"C:\\X.cbf", nullptr},
      {"C:\\X.CVR", nullptr},  // so would its copy
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer = "untouched";
    const int16_t r = MakeOutputName(rt, c.name, buffer);
    EXPECT_EQ(c.output ? 0 : -1, r);
    EXPECT_EQ(c.output ? c.output : "untouched", buffer);
  }
  EXPECT_EQ("C:\\DOS\\EDIT.CVR", CopyNameOf("C:\\DOS\\EDIT.COM").value_or(""));
}

TEST_F(PlaceTest, MakeOutputNameDeletesAStaleOutput) {
  std::string buffer;
  EXPECT_EQ(0, MakeOutputName(rt, "C:\\EDIT.COM", buffer));
  EXPECT_EQ("C:\\EDIT.CBF", buffer);
  EXPECT_FALSE(Exists("EDIT.CBF"));
  EXPECT_TRUE(Exists("EDIT.COM"));
}

TEST_F(PlaceTest, WithRoomTheRebuiltBytesGoIntoTheFileItself) {
  Put("EDIT.CVR", Bytes{1, 2, 3});
  support::SetAttributes(rt, "C:\\EDIT.CVR", platform::kAttrReadOnly);
  support::SetAttributes(rt, "C:\\EDIT.COM", platform::kAttrReadOnly | platform::kAttrArchive);
  const int16_t attributes = Attributes("EDIT.COM");
  const ino_t inode = Inode("EDIT.COM");
  const support::FileStamp stamp = StampOf("C:\\EDIT.CBF");

  Restore();
  EXPECT_EQ(rebuilt, Get("EDIT.COM"));
  EXPECT_EQ(inode, Inode("EDIT.COM")) << "written in place";
  EXPECT_EQ(attributes, Attributes("EDIT.COM"));
  EXPECT_EQ(stamp, StampOf("C:\\EDIT.COM"));
  EXPECT_EQ(infected, Get("EDIT.CVR")) << "the old read-only copy made way";
  EXPECT_EQ(0, Attributes("EDIT.CVR"));
  EXPECT_FALSE(Exists("EDIT.CBF"));
  EXPECT_EQ(std::vector<int16_t>{}, shown);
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
    Restore();
    EXPECT_EQ(rebuilt, Get("EDIT.COM"));
    EXPECT_EQ(inode, Inode("EDIT.COM")) << "renamed";
    EXPECT_EQ(attributes, Attributes("EDIT.COM"));
    EXPECT_EQ(infected, Get("EDIT.CVR"));
    EXPECT_FALSE(Exists("EDIT.CBF"));
    tm.faults().Clear();
    support::SetAttributes(rt, "C:\\EDIT.COM", 0);
  }
}

TEST_F(PlaceTest, NoFailureOnTheWayLosesEitherFile) {
  const struct {
    const char* what;
    DosOp op;
    int after;
    Bytes name, copy, output;
    std::vector<int16_t> messages;
  } cases[] = {
      // The copy is one write and the zero-length write that ends it.
      {"the in-place write fails",
       DosOp::kWrite,
       2,
       rebuilt,
       infected,
       {},
       {support::kMsgWrite, kMsgCopyFailed}},
      {"making the copy fails",
       DosOp::kWrite,
       0,
       rebuilt,
       infected,
       {},
       {support::kMsgWrite, kMsgCopyFailed}},
      {"the in-place open fails",
       DosOp::kOpen,
       2,
       infected,
       infected,
       rebuilt,
       {support::kMsgOpenForModify, kMsgCopyFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("EDIT.COM", infected);
    Put("EDIT.CBF", rebuilt);
    std::filesystem::remove(Host("EDIT.CVR"));
    shown.clear();
    tm.faults().Fail(c.op, platform::kErrWriteFault, c.after);
    Restore();
    tm.faults().Clear();
    EXPECT_EQ(c.name, Get("EDIT.COM"));
    EXPECT_EQ(c.copy, Get("EDIT.CVR"));
    EXPECT_EQ(!c.output.empty(), Exists("EDIT.CBF"));
    if (!c.output.empty()) {
      EXPECT_EQ(c.output, Get("EDIT.CBF"));
    }
    EXPECT_EQ(c.messages, shown);
  }
}

TEST_F(PlaceTest, AFailedSecondRenameIsUndone) {
  tm.faults().Fail(DosOp::kFreeSpace, platform::kErrInvalidDrive);
  tm.faults().Fail(DosOp::kRename, platform::kErrAccessDenied, 1);
  Restore();
  EXPECT_EQ(infected, Get("EDIT.COM"));
  EXPECT_EQ(rebuilt, Get("EDIT.CBF"));
  EXPECT_FALSE(Exists("EDIT.CVR"));
}

TEST_F(PlaceTest, UnrestoredFilesAndTheirCopies) {
  Put("EDIT.CVR", Bytes{1, 2, 3});
  PutRestoredFile(rt, "", "C:\\EDIT.COM", kPutNothing);
  EXPECT_FALSE(Exists("EDIT.CVR")) << "an old copy goes";
  EXPECT_EQ(infected, Get("EDIT.COM"));

  PutRestoredFile(rt, "", "C:\\EDIT.COM", kPutAside);
  EXPECT_FALSE(Exists("EDIT.COM"));
  EXPECT_EQ(infected, Get("EDIT.CVR"));

  DeleteInfectedCopy(rt, "C:\\EDIT.COM");
  EXPECT_FALSE(Exists("EDIT.CVR"));
  DeleteInfectedCopy(rt, "C:\\EDIT.COM");
  EXPECT_EQ(std::vector<int16_t>{}, shown);
}

TEST_F(PlaceTest, AFileThatIsItsOwnCopyNameIsNeverTouched) {
  Put("KEEP.CVR", infected);
  PutRestoredFile(rt, "", "C:\\KEEP.CVR", kPutNothing);
  PutRestoredFile(rt, "", "C:\\KEEP.CVR", kPutAside);
  PutRestoredFile(rt, "C:\\EDIT.CBF", "C:\\KEEP.CVR", kPutRestored);
  DeleteInfectedCopy(rt, "C:\\KEEP.CVR");
  EXPECT_EQ(infected, Get("KEEP.CVR"));
  EXPECT_EQ(rebuilt, Get("EDIT.CBF"));
}

TEST(HalvedProductTest, DividesBy1024LosingTheFirstFactorsBitsFirst) {
  const struct {
    int32_t a, b, c, result;
  } cases[] = {
      {1001, 512, 4, 1024},  // DOS 6: the cluster count goes first
      {4, 512, 1001, 2002},  // function 7303h: sectors per cluster first
      {1, 1, 1, 0},          {0, 512, 4, 0},
      {1 << 20, 1, 3, 3072}, {65535, 4096, 64, 64 * 4096 * 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c));
    EXPECT_EQ(c.result, HalvedProduct(c.a, c.b, c.c));
  }
}

TEST_F(PlaceTest, FreeSpaceOfPathNeedsADrive) {
  EXPECT_GT(FreeSpaceOfPath(rt, "C:\\EDIT.COM"), 0u);
  EXPECT_EQ(0u, FreeSpaceOfPath(rt, "EDIT.COM"));
  EXPECT_EQ(0u, FreeSpaceOfPath(rt, "Q:\\EDIT.COM"));
}

}  // namespace
}  // namespace ravex::restore::testing
