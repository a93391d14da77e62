/*
 * Parses the RAVEX_* environment settings into a HostSettings, giving each setting its own parser
 * that returns false with a one-line error on bad input. ParseHostSettings reads each variable
 * through the lookup, keeps the defaults for those that are unset, mounts cwd as C: when
 * RAVEX_DRIVES is absent, and stops at the first error. The starting drive is worked out last,
 * because it needs both the parsed drive list and the boot drive. The helpers in the anonymous
 * namespace trim text, compare ASCII without case and make relative directories absolute against
 * cwd.
 */
#include "platform/host/env_config.h"

#include <algorithm>
#include <filesystem>

#include "platform/cp866.h"

namespace ravex::platform::host {

namespace {

namespace fs = std::filesystem;

// Only spaces and tabs are stripped, from both ends; other whitespace stays in the text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Only ASCII A..Z are folded, by adding 32, so "RO" matches "ro"; bytes from 80h up
           // must match exactly.
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// Gives the upper-case letter, so 'c' and 'C' both give 'C'; digits and every other character give
// nullopt.
std::optional<char> DriveLetter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return std::nullopt;
}

bool AllDigits(std::string_view s) {
  // An empty string fails, so an empty major or minor part is rejected.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  out.append(s);
  out.push_back('"');
  return out;
}

// An absolute, lexically clean host directory without a trailing slash.
std::string HostDirectory(std::string_view dir, const std::string& cwd) {
  fs::path p(dir);
  if (p.is_relative()) p = fs::path(cwd) / p;
  // Normalisation works on the text alone and does not touch the disk. Example: "." from cwd
  // "/home/u" becomes "/home/u/", which the loop below trims to "/home/u"; a bare "/" is kept.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool ParseDriveEntry(std::string_view entry, const std::string& cwd, DriveMount& out,
                     std::string& error) {
  const std::string form = " (the form is LETTER=DIRECTORY or LETTER=DIRECTORY,ro)";
  // Without '=', equals is npos and the substr below takes the whole entry; the npos test then
  // rejects it.
  const std::size_t equals = entry.find('=');
  const std::string_view letterText = Trim(entry.substr(0, equals));
  if (equals == std::string_view::npos || letterText.size() != 1) {
    error = "RAVEX_DRIVES: bad entry " + Quoted(entry) + form;
    return false;
  }
  const auto letter = DriveLetter(letterText[0]);
  if (!letter) {
    error = "RAVEX_DRIVES: bad drive letter in " + Quoted(entry);
    return false;
  }
  std::string_view dir = Trim(entry.substr(equals + 1));
  bool readOnly = false;
  // The last comma holds the option, so "C=/a,b,ro" mounts "/a,b" read-only, but "C=/a,b" fails
  // with "b" as an unknown option.
  if (const auto comma = dir.rfind(','); comma != std::string_view::npos) {
    const std::string_view option = Trim(dir.substr(comma + 1));
    if (EqualsNoCase(option, "ro")) {
      readOnly = true;
    } else if (!EqualsNoCase(option, "rw")) {
      error = "RAVEX_DRIVES: unknown option " + Quoted(option) + " in " + Quoted(entry);
      return false;
    }
    dir = Trim(dir.substr(0, comma));
  }
  // Rejects "C=" and "C=,ro", which name no directory.
  if (dir.empty()) {
    error = "RAVEX_DRIVES: no directory in " + Quoted(entry) + form;
    return false;
  }
  out = DriveMount{*letter, HostDirectory(dir, cwd), readOnly};
  return true;
}

// Whether dir is path itself or one of its ancestors.
bool Contains(const std::string& dir, const std::string& path) {
  // The prefix must end at a '/' boundary: "/a" contains "/a" and "/a/b" but not "/ab", and "/"
  // contains every path.
  if (path.compare(0, dir.size(), dir) != 0) return false;
  return path.size() == dir.size() || dir == "/" || path[dir.size()] == '/';
}

}  // namespace

bool ParseDrives(std::string_view value, const std::string& cwd, std::vector<DriveMount>& out,
                 std::string& error) {
  // Cleared first; on failure out keeps the entries parsed before the bad one.
  out.clear();
  while (!value.empty()) {
    const std::size_t semi = value.find(';');
    const std::string_view entry = Trim(value.substr(0, semi));
    value = semi == std::string_view::npos ? std::string_view() : value.substr(semi + 1);
    if (entry.empty()) continue;  // a trailing or doubled ';'
    DriveMount mount;
    if (!ParseDriveEntry(entry, cwd, mount, error)) return false;
    const bool taken = std::any_of(out.begin(), out.end(),
                                   [&](const DriveMount& d) { return d.letter == mount.letter; });
    if (taken) {
      error = "RAVEX_DRIVES: drive " + std::string(1, mount.letter) + ": is mounted twice (" +
              Quoted(entry) + ")";
      return false;
    }
    out.push_back(mount);
  }
  // A value made only of separators and blanks, such as " ; ", mounts nothing and is an error.
  if (out.empty()) {
    error = "RAVEX_DRIVES: no drive is mounted";
    return false;
  }
  return true;
}

bool ParseDosVersion(std::string_view value, DosVersion& out, std::string& error) {
  const std::size_t dot = value.find('.');
  const std::string_view major = value.substr(0, dot);
  const std::string_view minor = dot == std::string_view::npos ? "" : value.substr(dot + 1);
  // One or two major digits, not zero, and exactly two minor digits: "6.22" gives 6 and 22, while
  // "7.1", "6" and "0.99" fail. These length limits keep stoi within uint8_t.
  if (!AllDigits(major) || major.size() > 2 || !AllDigits(minor) || minor.size() != 2 ||
      std::stoi(std::string(major)) == 0) {
    error = "RAVEX_DOS_VERSION: bad version " + Quoted(value) +
            " (the form is MAJOR.MINOR, such as 6.22 or 7.10)";
    return false;
  }
  out.major = static_cast<uint8_t>(std::stoi(std::string(major)));
  out.minor = static_cast<uint8_t>(std::stoi(std::string(minor)));
  return true;
}

bool ParseBootDrive(std::string_view value, char& out, std::string& error) {
  const auto letter = value.empty() ? std::nullopt : DriveLetter(value[0]);
  // Accepts "c", "C" or "C:"; "C:\" and "CD" fail.
  if (!letter || !(value.size() == 1 || (value.size() == 2 && value[1] == ':'))) {
    error = "RAVEX_BOOT_DRIVE: bad drive " + Quoted(value) + " (a letter A to Z)";
    return false;
  }
  out = *letter;
  return true;
}

bool ParseDisplay(std::string_view value, Adapter& out, std::string& error) {
  if (EqualsNoCase(value, "colour") || EqualsNoCase(value, "color")) {
    out = Adapter::kVgaColour;
  } else if (EqualsNoCase(value, "mono")) {
    out = Adapter::kMdaMono;
  } else {
    error = "RAVEX_DISPLAY: bad display " + Quoted(value) + " (colour or mono)";
    return false;
  }
  return true;
}

bool ParseHeapLimit(std::string_view value, uint64_t& out, std::string& error) {
  uint64_t n = 0;
  // An empty value fails before the loop runs.
  bool ok = AllDigits(value);
  for (char c : value) {
    if (!ok) break;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Stops before n * 10 + digit could pass UINT64_MAX: "18446744073709551615" is accepted, and
    // "18446744073709551616" fails on its last digit.
    if (n > (UINT64_MAX - digit) / 10) ok = false;
    n = n * 10 + digit;
  }
  if (!ok) {
    error = "RAVEX_HEAP_LIMIT: bad byte count " + Quoted(value);
    return false;
  }
  out = n;
  return true;
}

bool ParseProgramPath(std::string_view utf8, std::string& cp866, std::string& error) {
  auto converted = Utf8ToCp866(utf8);
  // After conversion to CP866 the path needs a drive letter, ":\" and at least one more character.
  // A failed conversion is rejected as well.
  if (!converted || converted->size() < 4 || !DriveLetter((*converted)[0]) ||
      (*converted)[1] != ':' || (*converted)[2] != '\\') {
    error = "RAVEX_PROGRAM_PATH: bad DOS path " + Quoted(utf8) + " (such as A:\\RAVEXCM.EXE)";
    return false;
  }
  // DOS hands a program its own path in upper case.
  for (char& c : *converted)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  cp866 = std::move(*converted);
  return true;
}

char StartingDrive(const std::vector<DriveMount>& drives, const std::string& cwd, char bootDrive) {
  const DriveMount* best = nullptr;
  for (const auto& d : drives)
    if (Contains(d.hostDir, cwd) && (!best || d.hostDir.size() > best->hostDir.size())) best = &d;
  if (best) return best->letter;
  for (char preferred : {bootDrive, 'C'})
    for (const auto& d : drives)
      if (d.letter == preferred) return preferred;
  // Reached only when neither the boot drive nor C: is mounted; with no drives at all the answer
  // is 'C'.
  return drives.empty() ? 'C' : drives.front().letter;
}

bool ParseHostSettings(const EnvLookup& env, const std::string& cwd, HostSettings& out,
                       std::string& error) {
  // The reset keeps values from an earlier call out of out.
  out = HostSettings{};
  if (const auto v = env("RAVEX_DRIVES")) {
    if (!ParseDrives(*v, cwd, out.dos.drives, error)) return false;
  } else {
    out.dos.drives = {DriveMount{'C', HostDirectory(".", cwd), false}};
  }
  if (const auto v = env("RAVEX_DOS_VERSION"); v && !ParseDosVersion(*v, out.dos.version, error))
    return false;
  if (const auto v = env("RAVEX_BOOT_DRIVE"); v && !ParseBootDrive(*v, out.dos.bootDrive, error))
    return false;
  if (const auto v = env("RAVEX_DISPLAY"); v && !ParseDisplay(*v, out.adapter, error)) return false;
  if (const auto v = env("RAVEX_HEAP_LIMIT")) {
    uint64_t limit = 0;
    if (!ParseHeapLimit(*v, limit, error)) return false;
    out.heapLimit = limit;
  }
  if (const auto v = env("RAVEX_PROGRAM_PATH")) {
    std::string path;
    if (!ParseProgramPath(*v, path, error)) return false;
    out.programPath = std::move(path);
  }
  // These two host paths are stored as given, without checks.
  out.keysFile = env("RAVEX_KEYS");
  out.screenFile = env("RAVEX_SCREEN");
  // Runs after RAVEX_BOOT_DRIVE is parsed, since the boot drive is one of the fallbacks.
  out.dos.currentDrive = StartingDrive(out.dos.drives, cwd, out.dos.bootDrive);
  return true;
}

}  // namespace ravex::platform::host
