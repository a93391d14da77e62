// The DOS attribute byte of a host file.  Read-only is the owner-write
// permission bit, so that the host and DOS agree on whether a file can be
// written.  Hidden, system and archive live in the extended attribute
// user.DOSATTRIB as the text "0x" + lower-case hex ("0x22"), the form other
// DOS-on-Unix programs use, so a directory shows the same attributes there.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravex::platform::host {

inline constexpr const char* kDosAttribXattr = "user.DOSATTRIB";

// The attribute text, or nothing when it is not in that form.  Anything after
// a NUL is ignored (some writers append binary data there).
std::optional<uint8_t> ParseDosAttribText(std::string_view text);
std::string FormatDosAttribText(uint8_t attr);

// A file or directory opened by descriptor (never a link).  A pathOnly
// descriptor (O_PATH, for an object the program may not read) is reached
// through /proc/self/fd, which the kernel resolves to that very object.
struct AttributeObject {
  int fd = -1;
  bool pathOnly = false;
};

// Attribute byte of the object, whose stat the caller already has.  A file
// without the extended attribute, or on a file system without them, reads as
// archive (plus read-only from the mode).
uint8_t ReadDosAttributes(AttributeObject object, const struct stat& st);

// The same for the entry name of directory dirFd (one component, never
// followed if it is a link), read by name without opening the object: a
// listing of many files spares an open and a close for each.
enum class ReadByName {
  kRead,         // attr holds the attribute byte
  kGone,         // the entry is no longer there
  kUnsupported,  // the host cannot read attributes by name: open the object
};
ReadByName ReadDosAttributesAt(int dirFd, const std::string& name, const struct stat& st,
                               uint8_t& attr);

// Stores attr (bits 01h, 02h, 04h, 20h) on the object.  Returns 0 or an
// errno; a file system that refuses extended attributes is not an error, the
// hidden, system and archive bits are then simply not kept.
int WriteDosAttributes(AttributeObject object, const struct stat& st, uint8_t attr);

// The same for a file open through fd (mode as it is now).
int WriteDosAttributesFd(int fd, const struct stat& st, uint8_t attr);

}  // namespace ravex::platform::host
