// The command line, and the walk over a drive where the host file system
// holds surprises: links back to a directory above, files that cannot be read.
#include <filesystem>

#include "helpers/checker_fixture.h"

namespace ravex::checker::testing {
namespace {

TEST(CheckerOptions, AcceptsWhatTheUsageSays) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"c:", "--cure", "D:", "C:", "--table-dir=c:\\vd\\tables"}, o, error));
  EXPECT_TRUE(o.cure);
  EXPECT_EQ("CD", o.drives);
  EXPECT_EQ("C:\\VD\\TABLES\\", o.tableDir);
  ASSERT_TRUE(ParseOptions({"--table-dir", "D:\\", "E:"}, o, error));
  EXPECT_EQ("D:\\", o.tableDir);
  ASSERT_TRUE(ParseOptions({"--help"}, o, error));
  EXPECT_TRUE(o.help);
}

TEST(CheckerOptions, RefusesWithAReason) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no drive given"},
      {{"--cure"}, "no drive given"},
      {{"C"}, "unknown argument \"C\""},
      {{"1:"}, "unknown argument \"1:\""},
      {{"C:", "--table-dir"}, "--table-dir needs a directory"},
      {{"C:", "--table-dir", "VD"}, "is not a full DOS path"},
      {{"C:", "--table-dir", "C:VD"}, "is not a full DOS path"},
      {{"C:", "--table-dir", "C:\\\xE2\x82\xAC"}, "cannot be written in code page 866"},
      {{"C:", "--verbose"}, "unknown argument \"--verbose\""},
  };
  for (const auto& [args, reason] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(args, o, error));
    EXPECT_NE(std::string::npos, error.find(reason)) << error;
  }
}

using ScanTest = CheckerTest;

TEST_F(ScanTest, LinksBackUpAreNotFollowedForever) {
  Put("C:\\A\\B.COM", "b");
  Put("C:\\Z.COM", "z");
  namespace fs = std::filesystem;
  // Two links in a row make every level double: without the check the walk
  // would not end in any reasonable time.
  fs::create_directory_symlink(tm.HostDir('C'), tm.HostDir('C') / "A" / "UP1");
  fs::create_directory_symlink(tm.HostDir('C') / "A", tm.HostDir('C') / "A" / "UP2");
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ((std::vector<std::string>{"0>1", "Z", "B", "A C:\\A\\B.COM 1", "A C:\\Z.COM 1", "E"}),
            ReadTransfer());
  EXPECT_NE(std::string::npos, err.find("C:\\A\\UP1\\: a directory it lies in, met again")) << err;
  EXPECT_NE(std::string::npos, err.find("C:\\A\\UP2\\: a directory it lies in")) << err;
}

TEST_F(ScanTest, UnreadableFileIsReportedAndKeptAsItWas) {
  Put("C:\\A.COM", "a");
  Put("C:\\B.COM", "b");
  Put("C:\\SUB\\C.COM", "c");
  ASSERT_EQ(0, Run({"C:"})) << err;
  Put("C:\\A.COM", "changed");
  // The snapshot and the TransferFile are opened first, then A.COM (one
  // file at a time); the root is tried, then listed, and the third listing
  // is SUB's.
  jobs = 1;
  tm.faults().Fail(platform::testing::DosOp::kOpen, platform::kErrSharingViolation, 2, 1);
  tm.faults().Fail(platform::testing::DosOp::kFindFirst, platform::kErrAccessDenied, 2, 1);
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_NE(std::string::npos, err.find("C:\\A.COM: file in use by another program, not checked"))
      << err;
  EXPECT_NE(std::string::npos, err.find("C:\\SUB\\: access denied, not checked")) << err;
  // A.COM is neither reported as changed nor deleted while it cannot be read.
  EXPECT_NE(std::string::npos, out.find("no changes")) << out;
  ASSERT_EQ(0, Run({"C:"})) << err;
  EXPECT_EQ((std::vector<std::string>{"0>2", "Z", "B", "A C:\\A.COM 1", "A C:\\B.COM 1",
                                      "A C:\\SUB\\C.COM 1", "E", "B", "U C:\\A.COM 7", "E"}),
            ReadTransfer());
}

}  // namespace
}  // namespace ravex::checker::testing
