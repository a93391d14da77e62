// What the host knows of a file beyond DOS: its full size, its times to the
// nanosecond and its identity on the host.  DOS has no inode and no change
// time; a program that watches files from one run to the next needs them to
// tell "the same file, untouched" from "a file put in its place", so this is
// a host service beside the Dos interface, not part of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos.h"

namespace ravex::platform::host {

struct FileIdentity {
  uint64_t size = 0;   // in bytes, not capped as DOS caps it
  int64_t mtime = 0;   // nanoseconds since the epoch
  int64_t ctime = 0;   // nanoseconds since the epoch
  uint64_t inode = 0;  // 0 with device 0: not known
  uint64_t device = 0;
  bool Known() const { return inode != 0 || device != 0; }
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A DOS that can tell the host's identity of its files: the host backend,
// and a DOS that answers some drives itself in front of it.
class IdentitySource {
 public:
  virtual ~IdentitySource() = default;
  virtual uint16_t Identify(std::string_view path, FileIdentity& out) = 0;
  virtual uint16_t IdentifyFound(const FindState& state, FileIdentity& out) = 0;

 protected:
  IdentitySource() = default;
  IdentitySource(const IdentitySource&) = default;
  IdentitySource& operator=(const IdentitySource&) = default;
};

// The identity of the file or directory a DOS path names, resolved exactly as
// the Dos services resolve it (links followed only inside the drive).  0, or
// a DOS error; kErrInvalidFunction when dos has no host identity to give
// (not the host's, or a drive that is a disk image).
uint16_t IdentifyFile(Dos& dos, std::string_view path, FileIdentity& out);

// The identity of the entry that find first / find next last gave through
// state, as the search saw it: a walk that lists every file learns their
// identities without looking each one up again.  Errors as IdentifyFile's;
// kErrNoMoreFiles once the search has ended.
uint16_t IdentifyFound(Dos& dos, const FindState& state, FileIdentity& out);

}  // namespace ravex::platform::host
