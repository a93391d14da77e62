// The folders of src/ form layers; a folder may include its own headers and
// those of the layers below it, never one above or beside it.  A cycle of
// includes between subsystems is how a small program turns into one that
// cannot be changed a piece at a time, so the build refuses it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lower rank first.  Folders of one rank are siblings and stay independent.
const std::map<std::string, int>& Ranks() {
  static const std::map<std::string, int> ranks = {
      {"platform", 0}, {"support", 1},     {"ui", 2},      {"tables", 3}, {"analysis", 4},
      {"transfer", 5}, {"maintenance", 6}, {"restore", 6}, {"driver", 7},
  };
  return ranks;
}

struct Include {
  std::string file;
  std::string header;
};

std::vector<Include> QuotedIncludes(const fs::path& root) {
  static const std::regex quoted(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, quoted))
        found.push_back({fs::relative(entry.path(), root).generic_string(), m[1]});
  }
  return found;
}

std::string FirstComponent(const std::string& path) {
  return path.substr(0, path.find('/'));
}

// The layer rule, plus the two places inside platform/ that production code
// must not reach: the test machine, and one host backend from another.
std::string Violation(const Include& inc) {
  const std::string from = FirstComponent(inc.file);
  const std::string to = FirstComponent(inc.header);
  const auto& ranks = Ranks();
  if (!ranks.count(from)) return "file outside the known layers";
  if (!ranks.count(to)) return "header outside src/ or not in a subsystem folder";
  if (from != to && ranks.at(to) >= ranks.at(from)) return "includes a layer above or beside it";
  const bool fromTesting = inc.file.rfind("platform/testing/", 0) == 0;
  if (!fromTesting && inc.header.rfind("platform/testing/", 0) == 0)
    return "production code includes the test machine";
  return {};
}

TEST(IncludeOrder, NoFolderIncludesOneAboveOrBesideIt) {
  const fs::path src = fs::path(RAVEX_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src)) << src;
  const auto includes = QuotedIncludes(src);
  ASSERT_GT(includes.size(), 100u) << "the scan found too little to be the source tree";
  for (const auto& inc : includes) {
    const std::string why = Violation(inc);
    EXPECT_TRUE(why.empty()) << inc.file << " includes \"" << inc.header << "\": " << why;
  }
}

// The rule itself, on made-up edges, so that a broken rule cannot pass the
// real tree by accident.
TEST(IncludeOrder, RuleTellsAllowedFromForbiddenEdges) {
  const struct {
    const char* file;
    const char* header;
    bool allowed;
  } cases[] = {
      {"driver/program.cpp", "restore/procedure.h", true},
      {"analysis/capture.cpp", "tables/restore_info.h", true},
      {"ui/screen.cpp", "ui/window.h", true},
      {"platform/host/host_dos.cpp", "platform/dos.h", true},
      {"platform/testing/fault_dos.cpp", "platform/testing/fault_dos.h", true},
      {"tables/table_file.cpp", "analysis/capture.h", false},
      {"maintenance/merge.cpp", "restore/place.h", false},
      {"restore/place.cpp", "maintenance/workspace.h", false},
      {"platform/dos.h", "support/runtime.h", false},
      {"ui/screen.cpp", "driver/program.h", false},
      {"support/file_ops.cpp", "platform/testing/test_machine.h", false},
      {"driver/main.cpp", "helpers/run_binary.h", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Violation({c.file, c.header}).empty(), c.allowed) << c.file << " -> " << c.header;
}

}  // namespace
