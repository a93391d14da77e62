#include "platform/host/path_map.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/cp866.h"
#include "platform/dos.h"

namespace ravex::platform::host {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

bool ValidComponent(std::string_view c, bool wildcards) {
  if (c.empty()) return false;
  for (const char ch : c) {
    const auto b = static_cast<uint8_t>(ch);
    if ((ch == '*' || ch == '?') && wildcards) continue;
    if (ch == '*' || ch == '?' || !IsDosNameByte(b)) return false;
  }
  return true;
}

// The part of an absolute host path below root, when it lies inside.
std::optional<std::string> BelowRoot(const std::string& root, const std::string& path) {
  if (root.empty()) return std::nullopt;
  if (path == root) return std::string();
  const std::string prefix = root.back() == '/' ? root : root + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return path.substr(prefix.size());
}

// The same for a path that goes through links or ".." outside the drive: the
// host resolves the text (it has no ".." left), and the walk that follows
// still goes step by step beneath the root.
std::optional<std::string> RealBelowRoot(const DriveRoot& root, const std::string& text) {
  char buf[PATH_MAX];
  if (!::realpath(text.c_str(), buf)) return std::nullopt;
  return BelowRoot(root.path, buf);
}

// An absolute link target as a path below the drive's root.  Its text may
// name the root as mounted or as it really is, or reach it through other
// links outside.
std::optional<std::string> AbsoluteTargetBelowRoot(const DriveRoot& root, const std::string& text) {
  if (auto rel = BelowRoot(root.path, text)) return rel;
  if (auto rel = BelowRoot(root.mounted, text)) return rel;
  return RealBelowRoot(root, text);
}

std::vector<std::string> SplitHostPath(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    std::string part = text.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

// The last directory of a chain as an entry of the one before it.
void DirectoryAsTarget(const DirChain& chain, ResolvedPath& out) {
  if (chain.size() == 1) {
    out.targetChain = chain;
    out.targetName = ".";
  } else {
    out.targetChain.assign(chain.begin(), chain.end() - 1);
    out.targetName = chain.back().name;
  }
}

bool Descend(DirChain& chain, const std::string& name) {
  const int fd = OpenDirStep(chain.back().fd->get(), name);
  if (fd < 0) return false;
  chain.push_back({std::make_shared<HostFd>(fd), JoinHostPath(chain.back().path, name), name});
  return true;
}

void SetDirectoryResult(const DirChain& chain, ResolvedPath& out) {
  out = ResolvedPath{};
  out.isRoot = chain.size() == 1;
  out.dir = out.isRoot ? chain.back() : chain[chain.size() - 2];
  out.name = chain.back().name;
  DirectoryAsTarget(chain, out);
  out.exists = ::fstat(chain.back().fd->get(), &out.st) == 0;
}

}  // namespace

bool OpenDriveRoot(const std::string& mounted, DriveRoot& out) {
  const int fd = ::open(mounted.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  out.fd = std::make_shared<HostFd>(fd);
  out.mounted = mounted;
  char buf[PATH_MAX];
  // The kernel's name for the very directory opened.
  const ssize_t n = ::readlink(DescriptorPath(fd).c_str(), buf, sizeof buf - 1);
  if (n > 0 && buf[0] == '/') {
    out.path.assign(buf, static_cast<std::size_t>(n));
  } else if (::realpath(mounted.c_str(), buf)) {
    out.path = buf;
  } else {
    out.path = mounted;
  }
  return true;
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

bool PathMapper::FollowLink(const DriveRoot& root, const DirChain& chain, const std::string& name,
                            ResolvedPath& out) {
  int links = 0;
  return Follow(root, chain, name, links, out);
}

// Reads the link and walks its target from the link's directory (or from the
// root for an absolute one), one step at a time; a target outside, a missing
// entry or too many links (counted over the whole walk) block it.
bool PathMapper::Follow(const DriveRoot& root, DirChain chain, const std::string& name, int& links,
                        ResolvedPath& out) {
  if (++links > kMaxLinks) return false;
  char buf[PATH_MAX];
  const ssize_t n = ::readlinkat(chain.back().fd->get(), name.c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return false;
  const std::string text(buf, static_cast<std::size_t>(n));
  std::string below = text;
  if (text.front() == '/') {
    const auto rel = AbsoluteTargetBelowRoot(root, text);
    if (!rel) return false;
    below = *rel;
    chain.resize(1);
  }
  std::vector<std::string> parts = SplitHostPath(below);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part == "..") {
      if (chain.size() > 1) {
        chain.pop_back();
        continue;
      }
      // Above the root the text may still come back inside ("../C/X" with
      // the drive on .../C).
      std::string outward = chain.back().path;
      for (std::size_t k = i; k < parts.size(); ++k) outward = JoinHostPath(outward, parts[k]);
      const auto rel = RealBelowRoot(root, outward);
      if (!rel) return false;
      parts = SplitHostPath(*rel);
      i = static_cast<std::size_t>(-1);
      continue;
    }
    struct stat st {};
    if (::fstatat(chain.back().fd->get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return false;
    if (S_ISLNK(st.st_mode)) {
      if (!Follow(root, chain, part, links, out)) return false;
      if (last) return true;
      if (!EnterDirectory(out, chain)) return false;
      continue;
    }
    if (last) {
      out.targetChain = std::move(chain);
      out.targetName = part;
      out.st = st;
      return true;
    }
    if (!S_ISDIR(st.st_mode) || !Descend(chain, part)) return false;
  }
  // The target is a directory already on the chain (".", "..", the root).
  DirectoryAsTarget(chain, out);
  return ::fstat(chain.back().fd->get(), &out.st) == 0;
}

bool PathMapper::EnterDirectory(const ResolvedPath& r, DirChain& chain) {
  if (r.targetName == ".") {
    chain = r.targetChain;
    return true;
  }
  DirChain next = r.targetChain;
  if (!Descend(next, r.targetName)) return false;
  chain = std::move(next);
  return true;
}

uint16_t PathMapper::Resolve(const DriveRoot& root, const std::vector<std::string>& components,
                             ResolvedPath& out) {
  DirChain chain{{root.fd, root.path, "."}};
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& c = components[i];
    const bool last = i + 1 == components.size();
    if (c == "." || c == "..") {
      if (c == ".." && chain.size() > 1) chain.pop_back();
      if (last) SetDirectoryResult(chain, out);
      continue;
    }
    const DirRef& here = chain.back();
    const auto host = cache_.Find(here.path, here.fd->get(), c);
    if (!host && !last) return kErrPathNotFound;
    // A directory on the way is simply entered; only an entry that is no
    // directory (a link, maybe) needs a closer look.
    if (!last && Descend(chain, *host)) continue;
    ResolvedPath r;
    r.dir = here;
    r.name = host ? *host : Cp866ToUtf8(c);
    r.targetChain = chain;
    r.targetName = r.name;
    const bool present =
        host && ::fstatat(here.fd->get(), r.name.c_str(), &r.st, AT_SYMLINK_NOFOLLOW) == 0;
    if (present && S_ISLNK(r.st.st_mode)) r.blocked = !FollowLink(root, chain, r.name, r);
    r.exists = present && !r.blocked;
    if (!last) {
      if (!r.exists || !S_ISDIR(r.st.st_mode) || !EnterDirectory(r, chain)) return kErrPathNotFound;
      continue;
    }
    out = std::move(r);
    return kErrNone;
  }
  if (components.empty()) SetDirectoryResult(chain, out);
  return kErrNone;
}

}  // namespace ravex::platform::host
