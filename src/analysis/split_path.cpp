#include "analysis/split_path.h"

#include <algorithm>

namespace ravex::analysis {

namespace {

constexpr std::size_t kMaxName = 8;
constexpr std::size_t kMaxExtension = 3;

std::string_view SkipLeadingBlanks(std::string_view path) {
  const std::size_t first = path.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : path.substr(first);
}

// Splits off "X:" when a colon comes before any backslash; the drive is the
// first character whatever stands between it and the colon.
std::string_view TakeDrive(std::string_view path, std::string& drive) {
  const std::size_t mark = path.find_first_of(":\\");
  if (mark == std::string_view::npos || path[mark] != ':') return path;
  drive.assign(1, path[0]);
  return path.substr(mark + 1);
}

std::string DirectoryOf(std::string_view rest, std::size_t lastSlash) {
  if (lastSlash == std::string_view::npos) return {};
  if (lastSlash == 0) return "\\";
  return std::string(rest.substr(0, lastSlash));
}

}  // namespace

void SplitPath(std::string_view path, std::string& drive, std::string& directory, std::string& name,
               std::string& extension) {
  drive.clear();
  directory.clear();
  name.clear();
  extension.clear();
  // A path handed over as a C string ends at its zero.
  path = path.substr(0, path.find('\0'));
  path = SkipLeadingBlanks(path);
  if (path.empty()) return;

  const std::string_view rest = TakeDrive(path, drive);
  const std::size_t lastSlash = rest.rfind('\\');
  directory = DirectoryOf(rest, lastSlash);

  const std::string_view last =
      lastSlash == std::string_view::npos ? rest : rest.substr(lastSlash + 1);
  const std::size_t dot = last.find('.');
  name = std::string(last.substr(0, std::min(dot, kMaxName)));
  if (dot != std::string_view::npos) extension = std::string(last.substr(dot + 1, kMaxExtension));
}

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  SplitPath(path, parts.drive, parts.directory, parts.name, parts.extension);
  return parts;
}

int16_t IsBatchFile(std::string_view path) {
  return SplitPath(path).extension == "BAT" ? 1 : 0;
}

}  // namespace ravex::analysis
