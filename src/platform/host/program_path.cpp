#include "platform/host/program_path.h"

#include <algorithm>

#include "platform/cp866.h"

namespace ravex::platform::host {

namespace {

constexpr std::string_view kDefaultName = "RAVEXCM.EXE";

bool Contains(const std::string& dir, const std::string& path) {
  if (path.size() <= dir.size() || path.compare(0, dir.size(), dir) != 0) return false;
  return dir == "/" || path[dir.size()] == '/';
}

// "dir/sub/name" below a drive root to "\DIR\SUB\NAME"; nothing when a
// name cannot be written in CP866 (DOS could not see the file then).
std::optional<std::string> DosTail(std::string_view relative) {
  auto cp866 = Utf8ToCp866(relative);
  if (!cp866) return std::nullopt;
  std::string out = UpperCp866(std::move(*cp866));
  std::replace(out.begin(), out.end(), '/', '\\');
  if (out.empty() || out.front() != '\\') out.insert(out.begin(), '\\');
  return out;
}

// The name the program goes by on drive Z:.  A DOS program always has an
// extension; a host binary usually has none.
std::string ZDriveName(std::string_view fileName) {
  auto cp866 = Utf8ToCp866(fileName);
  if (!cp866 || cp866->empty()) return std::string(kDefaultName);
  std::string name = UpperCp866(std::move(*cp866));
  if (name.find('.') == std::string::npos) name += ".EXE";
  return name;
}

}  // namespace

std::string UpperCp866(std::string s) {
  for (char& ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
      ch = static_cast<char>(c - 0x20);
    else if (c >= 0xA0 && c <= 0xAF)
      ch = static_cast<char>(c - 0x20);  // а..п
    else if (c >= 0xE0 && c <= 0xEF)
      ch = static_cast<char>(c - 0x50);  // р..я
    else if (c == 0xF1)
      ch = static_cast<char>(0xF0);  // ё
  }
  return s;
}

ProgramLocation LocateProgram(const std::string& exe, const std::vector<DriveMount>& drives) {
  const DriveMount* holder = nullptr;
  for (const auto& d : drives)
    if (Contains(d.hostDir, exe) && (!holder || d.hostDir.size() > holder->hostDir.size()))
      holder = &d;
  if (holder) {
    const std::size_t rootLength = holder->hostDir == "/" ? 0 : holder->hostDir.size();
    if (const auto tail = DosTail(std::string_view(exe).substr(rootLength)))
      return {std::string(1, holder->letter) + ":" + *tail, std::nullopt};
  }
  const std::size_t slash = exe.rfind('/');
  const std::string dir = slash == std::string::npos || slash == 0 ? "/" : exe.substr(0, slash);
  const std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
  ProgramLocation out{"Z:\\" + ZDriveName(name), std::nullopt};
  const bool zTaken = std::any_of(drives.begin(), drives.end(),
                                  [](const DriveMount& d) { return d.letter == 'Z'; });
  if (!zTaken) out.extraDrive = DriveMount{'Z', dir, true, false};
  return out;
}

}  // namespace ravex::platform::host
