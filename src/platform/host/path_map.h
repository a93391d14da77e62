// The one place where a DOS path becomes a host object.  Every service that
// takes a path goes through ParseDosPath and PathMapper::Resolve, so the rules
// hold everywhere: components match host names case-insensitively through
// the DOS upper-case table, "." is ignored, ".." never climbs above the drive
// root, and a symbolic link is followed only when its target lies inside the
// same drive.  The walk holds a descriptor for every directory on the way,
// from the root's descriptor down, each opened by one step that follows no
// link (beneath.h); a link is read and followed by the same steps.  The
// caller then acts through the descriptor of the entry's directory, so an
// entry swapped for a link after the walk cannot lead outside the drive.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/beneath.h"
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

// A directory reached beneath a drive's root.
struct DirRef {
  SharedFd fd;
  std::string path;  // its host path, the directory cache's key
  std::string name;  // its entry in the directory above ("." for the root)
};
// The directories from the root down to one of them; ".." is the one before.
using DirChain = std::vector<DirRef>;

struct DriveRoot {
  SharedFd fd;          // opened once, O_PATH
  std::string path;     // its real path
  std::string mounted;  // the path it was mounted as (absolute links may use it)
};

struct ResolvedPath {
  DirRef dir;        // the directory that holds the entry
  std::string name;  // the entry's host name: existing spelling, or the new name
  // What the entry denotes: the entry itself, or the target of a link inside
  // the drive.  targetChain.back() holds targetName; the root is "." in a
  // chain of the root alone.
  DirChain targetChain;
  std::string targetName;
  bool exists = false;
  bool blocked = false;  // a link leading outside the drive or nowhere
  bool isRoot = false;   // the path names the drive's root directory
  struct stat st {};     // of the target, when it exists
  int targetDirFd() const { return targetChain.back().fd->get(); }
  const std::string& targetDirPath() const { return targetChain.back().path; }
};

class PathMapper {
 public:
  explicit PathMapper(DirCache& cache) : cache_(cache) {}

  // Resolves components below root.  kErrPathNotFound when a directory on the
  // way is missing; a missing last component is no error (exists is false,
  // name is the CP866 name converted).
  uint16_t Resolve(const DriveRoot& root, const std::vector<std::string>& components,
                   ResolvedPath& out);
  // The chain through the directory a resolved path denotes; false when it is
  // no (longer a) directory.
  bool EnterDirectory(const ResolvedPath& r, DirChain& chain);
  // The entry name in the chain's last directory, with a link inside the drive
  // followed; false (blocked) when it leads outside or nowhere.  On success
  // targetChain, targetName and st describe what it denotes.
  bool FollowLink(const DriveRoot& root, const DirChain& chain, const std::string& name,
                  ResolvedPath& out);

 private:
  bool Follow(const DriveRoot& root, DirChain chain, const std::string& name, int& links,
              ResolvedPath& out);
  DirCache& cache_;
};

// Opens the mounted directory as a drive root; false with errno set.
bool OpenDriveRoot(const std::string& mounted, DriveRoot& out);

// a + "/" + b, without doubling the slash after "/".
std::string JoinHostPath(const std::string& a, const std::string& b);

}  // namespace ravex::platform::host
