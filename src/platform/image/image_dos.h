// The DOS of a machine some of whose drives are disk images: the services of
// image drives are answered here, everything else by the host backend it
// wraps (directories, version, memory structures).  Handles of both kinds
// share one numbering, as DOS's handles do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host_dos.h"
#include "platform/image/image_drive.h"
#include "platform/memory.h"

namespace ravex::platform::image {

struct ImageDosOptions {
  StoreOpener open;  // default: OpenImageFile on the mount's file
  Reporter report;   // a line for standard error
  StampNow now;      // default: the host's local time
};

// Splits a drive's host path into an image file and a partition when it
// names an image ("hdd.img" or "hdd.img@2", found by what is on the host, not
// by the name); nothing when it names a directory or nothing at all.
std::optional<ImageMount> ImageMountOf(const host::DriveMount& drive);

// The DOS for these drives: the host backend alone when no drive is an
// image, else the host backend behind the image drives.
std::unique_ptr<Dos> MakeDrivesDos(Memory& memory, const host::HostDosConfig& config,
                                   ImageDosOptions options);

// For tests: image drives as given, in front of an existing host DOS.
std::unique_ptr<Dos> MakeImageDos(Memory& memory, std::unique_ptr<Dos> host,
                                  std::vector<ImageMount> images, ImageDosOptions options);

}  // namespace ravex::platform::image
