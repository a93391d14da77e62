// A DOS path taken apart the way the rest of the program expects it: the
// drive letter, the directory, a name of at most 8 and an extension of at
// most 3 characters (longer ones are cut, not refused).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ravex::analysis {

struct PathParts {
  std::string drive;      // "C", or empty
  std::string directory;  // "\DOS", "\" for the root, or empty
  std::string name;       // at most 8 characters
  std::string extension;  // at most 3 characters
};

void SplitPath(std::string_view path, std::string& drive, std::string& directory, std::string& name,
               std::string& extension);
PathParts SplitPath(std::string_view path);

// 1 when the extension is exactly "BAT" (case counts), else 0.
int16_t IsBatchFile(std::string_view path);

}  // namespace ravex::analysis
