#include "platform/host/path_map.h"

#include <climits>
#include <cstdlib>

#include "platform/cp866.h"
#include "platform/dos.h"

namespace ravex::platform::host {

namespace {

bool ValidComponent(std::string_view c, bool wildcards) {
  if (c.empty()) return false;
  for (const char ch : c) {
    const auto b = static_cast<uint8_t>(ch);
    if ((ch == '*' || ch == '?') && wildcards) continue;
    if (ch == '*' || ch == '?' || !IsDosNameByte(b)) return false;
  }
  return true;
}

bool Inside(const std::string& root, const std::string& real) {
  if (root == "/") return true;
  return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                          real[root.size()] == '/');
}

std::string ParentOf(const std::string& root, const std::string& dir) {
  if (dir == root) return root;
  const auto slash = dir.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return dir.substr(0, slash);
}

void SetDirectoryResult(const std::string& root, const std::string& dir, ResolvedPath& out) {
  out = ResolvedPath{};
  out.dir = ParentOf(root, dir);
  out.entry = dir;
  out.target = dir;
  out.isRoot = dir == root;
  out.exists = ::stat(dir.c_str(), &out.st) == 0;
}

}  // namespace

bool FollowLinkInside(const std::string& root, const std::string& link, std::string& real) {
  char buf[PATH_MAX];
  if (!::realpath(link.c_str(), buf)) return false;
  real = buf;
  return Inside(root, real);
}

std::string JoinHostPath(const std::string& a, const std::string& b) {
  if (!a.empty() && a.back() == '/') return a + b;
  return a + "/" + b;
}

uint16_t ParseDosPath(std::string_view path, int currentDrive, bool wildcards, DosPath& out) {
  out = DosPath{};
  if (path.empty() || path.size() > kMaxDosPath || path.find('\0') != std::string_view::npos)
    return kErrPathNotFound;
  out.drive = currentDrive;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return kErrInvalidDrive;
    out.drive = letter - 'A';
    path.remove_prefix(2);
  }
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty()) {
    const auto sep = path.find('\\');
    const std::string_view c = path.substr(0, sep);
    const bool last = sep == std::string_view::npos;
    if (!ValidComponent(c, wildcards && last)) return kErrPathNotFound;
    out.components.emplace_back(c);
    if (last) break;
    path.remove_prefix(sep + 1);
    if (path.empty()) return kErrPathNotFound;  // a trailing backslash
  }
  return kErrNone;
}

uint16_t PathMapper::Resolve(const std::string& root, const std::vector<std::string>& components,
                             ResolvedPath& out) {
  std::string dir = root;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& c = components[i];
    const bool last = i + 1 == components.size();
    if (c == "." || c == "..") {
      if (c == "..") dir = ParentOf(root, dir);
      if (last) SetDirectoryResult(root, dir, out);
      continue;
    }
    const auto host = cache_.Find(dir, c);
    const std::string name = host ? *host : Cp866ToUtf8(c);
    const std::string entry = JoinHostPath(dir, name);
    struct stat st {};
    const bool present = host && ::lstat(entry.c_str(), &st) == 0;
    std::string target = entry;
    bool blocked = false;
    if (present && S_ISLNK(st.st_mode)) {
      blocked = !FollowLinkInside(root, entry, target) || ::stat(target.c_str(), &st) != 0;
    }
    const bool exists = present && !blocked;
    if (!last) {
      if (!exists || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
      dir = target;
      continue;
    }
    out = ResolvedPath{};
    out.dir = dir;
    out.name = name;
    out.entry = entry;
    out.target = target;
    out.exists = exists;
    out.blocked = blocked;
    out.st = st;
    return kErrNone;
  }
  if (components.empty()) SetDirectoryResult(root, root, out);
  return kErrNone;
}

}  // namespace ravex::platform::host
