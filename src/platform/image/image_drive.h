// The DOS services of one drive mounted on a disk image.  The image is
// opened, locked and checked at the drive's first use; until that works the
// drive is not ready, and each different reason is written once to standard
// error.  Every service returns an Outcome; the caller runs the critical-error
// handler.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_outcome.h"
#include "platform/dos_time.h"
#include "platform/image/fat_volume.h"

namespace ravex::platform::image {

struct ImageMount {
  char letter = 'C';
  std::string file;   // host path of the image
  int partition = 0;  // 0: whatever the image holds; 1..4: that MBR entry
  bool readOnly = false;
};

// Opens the store behind a mount; tests put memory images here.
using StoreOpener = std::function<OpenImageResult(const ImageMount&)>;
using Reporter = std::function<void(const std::string& line)>;
// The local time as a DOS stamp, for entries this program writes.
using StampNow = std::function<DosStamp()>;

// Takes the volume at a byte offset of the mount's image for this drive;
// the reason when another drive has it already (two views of one volume
// would each keep their own FAT in memory).
using VolumeClaim = std::function<std::optional<std::string>(const ImageMount&, uint64_t offset)>;

class ImageDrive {
 public:
  ImageDrive(ImageMount mount, StoreOpener open, Reporter report, Upcase upcase, StampNow now,
             VolumeClaim claim = {});
  ~ImageDrive();
  ImageDrive(const ImageDrive&) = delete;
  ImageDrive& operator=(const ImageDrive&) = delete;

  Outcome Open(const std::vector<std::string>& path, uint8_t access, uint8_t share, int& file);
  // onlyNew: an existing entry fails the call with kErrFileExists.
  Outcome Create(const std::vector<std::string>& path, uint8_t attr, bool onlyNew, int& file);
  Outcome Read(int file, void* buffer, uint32_t count, uint32_t& done);
  Outcome Write(int file, const void* buffer, uint32_t count, uint32_t& done);
  uint16_t Seek(int file, int32_t offset, uint8_t origin, uint32_t& position);
  Outcome Close(int file);
  Outcome Commit(int file);
  Outcome GetFileTime(int file, uint16_t& time, uint16_t& date);
  Outcome SetFileTime(int file, uint16_t time, uint16_t date);
  bool ReadOnlyHandle(int file) const;
  bool WriteOnlyHandle(int file) const;

  Outcome Delete(const std::vector<std::string>& path);
  Outcome Rename(const std::vector<std::string>& from, const std::vector<std::string>& to);
  Outcome GetAttributes(const std::vector<std::string>& path, uint8_t& attr);
  Outcome SetAttributes(const std::vector<std::string>& path, uint8_t attr);

  struct FindCursor;
  Outcome FindFirst(const std::vector<std::string>& path, uint8_t mask,
                    std::shared_ptr<FindCursor>& cursor, FindData& found);
  uint16_t FindNext(FindCursor& cursor, FindData& found);

  Outcome FreeSpace(uint64_t& clusterBytes, uint64_t& total, uint64_t& available,
                    uint32_t& sectorsPerCluster, uint32_t& bytesPerSector);
  Outcome AbsoluteRead(uint32_t sector, std::array<uint8_t, 512>& data);
  Outcome AbsoluteWrite(uint32_t sector, const std::array<uint8_t, 512>& data);

 private:
  struct Node;
  struct Handle {
    std::shared_ptr<Node> node;
    uint32_t position = 0;
    uint8_t access = kAccessRead;
    bool exclusive = false;
    bool written = false;
  };

  Outcome Ready();
  Outcome WriteProtectCheck() const;
  Outcome Locate(const std::vector<std::string>& path, Lookup& out);
  Outcome OpenNode(const Lookup& at, bool exclusive, std::shared_ptr<Node>& out);
  int NewHandle(std::shared_ptr<Node> node, uint8_t access, bool exclusive);
  Handle* HandleOf(int file);
  std::shared_ptr<Node> OpenNodeAt(uint64_t offset) const;
  void Rekey(const std::shared_ptr<Node>& node, uint64_t newOffset);
  DirEntry NewEntry(const ShortName& name, uint8_t attr) const;
  Outcome SaveEntry(Node& node);
  Outcome SetLength(Node& node, uint32_t length);
  Outcome Grow(Node& node, uint32_t clusters, uint32_t& got);
  Outcome WriteData(Node& node, uint32_t position, const uint8_t* data, uint32_t count);
  Outcome ZeroRange(Node& node, uint64_t from, uint64_t to);
  void ReportOnce(const std::string& why);

  ImageMount mount_;
  StoreOpener open_;
  Reporter report_;
  StampNow now_;
  Upcase upcase_;
  VolumeClaim claim_;
  std::unique_ptr<FatVolume> volume_;
  bool writeProtected_ = false;
  std::map<uint64_t, std::weak_ptr<Node>> nodes_;  // open files by entry offset
  std::vector<Handle> handles_;
  std::set<std::string> reported_;
};

}  // namespace ravex::platform::image
