// The one place where a DOS path becomes a host path.  Every service that
// takes a path goes through ParseDosPath and PathMapper::Resolve, so the rules
// hold everywhere: components match host names case-insensitively through
// the DOS upper-case table, "." is ignored, ".." never climbs above the drive
// root, and a symbolic link is followed only when its target lies inside the
// same drive.  The directories walked are always real (link-free) host paths
// under the drive's real root, so no path text can reach outside it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/dir_cache.h"

namespace ravex::platform::host {

// DOS paths longer than this are refused outright.
inline constexpr std::size_t kMaxDosPath = 255;

struct DosPath {
  int drive = 0;                        // 0 = A:
  std::vector<std::string> components;  // CP866, as given
};

// Splits "X:\DIR\NAME" (drive optional: the current one; leading backslash
// optional: the root is the only current directory).  The last component may
// hold * and ? when wildcards is set.  Returns a DOS error: kErrInvalidDrive
// for a bad letter, kErrPathNotFound for an empty, over-long or malformed
// path.  Whether the drive is mounted is the caller's business.
uint16_t ParseDosPath(std::string_view path, int currentDrive, bool wildcards, DosPath& out);

struct ResolvedPath {
  std::string dir;     // real host directory that holds the entry
  std::string name;    // the entry's host name: existing spelling, or the new name
  std::string entry;   // dir/name: the directory entry itself (a link stays a link)
  std::string target;  // what the entry denotes (a link's real target)
  bool exists = false;
  bool blocked = false;  // a link leading outside the drive or nowhere
  bool isRoot = false;   // the path names the drive's root directory
  struct stat st {};     // of target, when it exists
};

class PathMapper {
 public:
  explicit PathMapper(DirCache& cache) : cache_(cache) {}

  // Resolves components below root (a real, absolute host directory).
  // kErrPathNotFound when a directory on the way is missing; a missing last
  // component is no error (exists is false, name is the CP866 name converted).
  uint16_t Resolve(const std::string& root, const std::vector<std::string>& components,
                   ResolvedPath& out);

 private:
  DirCache& cache_;
};

// The real path of a link's target, when it exists and lies inside root.
bool FollowLinkInside(const std::string& root, const std::string& link, std::string& real);

// a + "/" + b, without doubling the slash after "/".
std::string JoinHostPath(const std::string& a, const std::string& b);

}  // namespace ravex::platform::host
