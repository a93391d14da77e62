#include "ui/shorten_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ravex::ui {
namespace {

TEST(ShortenPathTest, CutsToExactWidthKeepingRootAndName) {
  struct Case {
    const char* path;
    int16_t maximum;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"C:\\DOS\\UTILS\\EXTRA\\NEWTOOL.EXE", 20, "C:\\DO...\\NEWTOOL.EXE"},
      {"C:\\DOS\\UTILS\\EXTRA\\NEWTOOL.EXE", 25, "C:\\DOS\\...\\RA\\NEWTOOL.EXE"},
      {"C:\\LONGDIRECTORYNAME\\X.COM", 20, "C:\\LONGDIRE...\\X.COM"},
      // The first directory fits when its length and the name's leave room.
      {"C:\\A\\BBBBBBBBBB\\CCCCCCCCCC\\F.EXE", 19, "C:\\A\\...\\CCCC\\F.EXE"},
      // Short enough already: copied whole, also at exactly the width.
      {"C:\\DOS\\EDIT.COM", 19, "C:\\DOS\\EDIT.COM"},
      {"C:\\DOS\\UTILS\\EXTRA\\NEWTOOL.EXE", 30, "C:\\DOS\\UTILS\\EXTRA\\NEWTOOL.EXE"},
      // The name alone just fits beside the root and the ellipsis.
      {"C:\\DIRECTORY\\ABCDEFGHIJKL", 19, "C:\\...\\ABCDEFGHIJKL"},
      // No room for the name, no directory after the root, no full path,
      // or a field narrower than 19: nothing.
      {"C:\\D\\VERYLONGFILENAME1234567.EXE", 20, std::nullopt},
      {"C:\\AVERYLONGFILENAMEWITHOUTDIRECTORIES.EXE", 20, std::nullopt},
      {"CC:\\DOS\\UTILS\\EXTRA\\NEWTOOL.EXE", 20, std::nullopt},
      {"C:", 20, std::nullopt},
      {"", 20, std::nullopt},
      {"C:\\DOS\\EDIT.COM", 18, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " / " + std::to_string(c.maximum));
    const std::optional<std::string> got = ShortenPath(c.path, c.maximum);
    EXPECT_EQ(got, c.expected);
    if (got && std::string(c.path).size() > static_cast<std::size_t>(c.maximum)) {
      EXPECT_EQ(got->size(), static_cast<std::size_t>(c.maximum));
    }
  }
}

}  // namespace
}  // namespace ravex::ui
