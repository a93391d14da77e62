// The host DOS backend behind MakeHostDos.  Its services are spread over a
// few files by concern: handles (host_dos_files.cpp), names and attributes
// (host_dos_names.cpp), find first/next (host_dos_find.cpp), disks and the
// rest (host_dos.cpp).
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_outcome.h"
#include "platform/dos_time.h"
#include "platform/host/dir_cache.h"
#include "platform/host/dos_tables.h"
#include "platform/host/file_identity.h"
#include "platform/host/host_dos.h"
#include "platform/host/path_map.h"

namespace ravex::platform::host {

// The DOS error of a failed host call.  EIO and EROFS are critical errors,
// not plain errors, and are turned into Outcomes by OutcomeOfErrno.
uint16_t DosErrorOfErrno(int err, uint16_t notFound = kErrFileNotFound);
Outcome OutcomeOfErrno(int err, bool write, uint16_t notFound = kErrFileNotFound);

// A host modification time as DOS stamps it: local time, clamped to the
// years a stamp can hold.
DosStamp StampOfHostTime(const timespec& t);

// What a host stat tells of a file's identity.
void FillIdentity(const struct stat& st, FileIdentity& out);

class HostDos final : public Dos, public IdentitySource {
 public:
  HostDos(Memory& memory, HostDosConfig config);
  ~HostDos() override;
  HostDos(const HostDos&) = delete;
  HostDos& operator=(const HostDos&) = delete;

  DosVersion Version() override { return version_; }
  uint8_t BootDrive() override { return bootDrive_; }
  uint8_t CurrentDrive() override { return static_cast<uint8_t>(currentDrive_); }
  bool BreakChecking() override { return breakChecking_; }
  void SetBreakChecking(bool on) override { breakChecking_ = on; }

  uint16_t Open(std::string_view path, uint8_t mode, int16_t& handle) override;
  uint16_t Create(std::string_view path, uint8_t attr, int16_t& handle) override;
  uint16_t CreateNew(std::string_view path, uint8_t attr, int16_t& handle) override;
  uint16_t Read(int16_t handle, void* buffer, uint32_t count, uint32_t& done) override;
  uint16_t Write(int16_t handle, const void* buffer, uint32_t count, uint32_t& done) override;
  uint16_t Seek(int16_t handle, int32_t offset, uint8_t origin, uint32_t& position) override;
  uint16_t Close(int16_t handle) override;
  uint16_t Commit(int16_t handle) override;

  uint16_t Delete(std::string_view path) override;
  uint16_t Rename(std::string_view from, std::string_view to) override;
  uint16_t GetAttributes(std::string_view path, uint8_t& attr) override;
  uint16_t SetAttributes(std::string_view path, uint8_t attr) override;
  uint16_t GetFileTime(int16_t handle, uint16_t& time, uint16_t& date) override;
  uint16_t SetFileTime(int16_t handle, uint16_t time, uint16_t date) override;

  uint16_t FindFirst(std::string_view pattern, uint8_t attrMask, FindState& state,
                     FindData& found) override;
  uint16_t FindNext(FindState& state, FindData& found) override;

  uint16_t GetFreeSpace(uint8_t drive, FreeSpace& out) override;
  uint16_t GetExtFreeSpace(std::string_view root, ExtFreeSpace& out) override;
  uint16_t AbsoluteRead(uint8_t drive, uint32_t sector, std::array<uint8_t, 512>& data) override;
  uint16_t AbsoluteWrite(uint8_t drive, uint32_t sector,
                         const std::array<uint8_t, 512>& data) override;

  FarPtr ListOfLists() override { return kListOfListsAddress; }
  std::optional<FarPtr> UpcaseTable() override;
  uint8_t DesqviewProbe() override { return 0xFF; }

  // Behind IdentifyFile (file_identity.cpp) and IdentifyFound (host_dos_find.cpp).
  uint16_t Identify(std::string_view path, FileIdentity& out) override;
  uint16_t IdentifyFound(const FindState& state, FileIdentity& out) override;

 private:
  struct Drive {
    bool mounted = false;
    bool readOnly = false;
    std::string hostDir;
    DriveRoot root;         // opened once, when it has been seen
    struct stat rootSt {};  // of root, as opened
  };
  struct OpenFile {
    int fd = -1;
    int drive = 0;
    uint8_t access = kAccessRead;
    bool written = false;
  };
  struct FindCursor;
  static constexpr int kFirstHandle = 5;
  static constexpr int kMaxOpenFiles = 255;

  // Runs attempt until it ends without a critical error or the handler says
  // otherwise: Retry repeats, Fail gives kErrFail, Ignore the DOS error that
  // belongs to the critical error (a failed write is never a success).
  template <class Attempt>
  uint16_t RunWithCriticalErrors(int drive, Attempt attempt);
  uint16_t AskCriticalHandler(int drive, const Outcome& o, bool& retry);

  // A mounted drive's root, or a not-ready critical error.
  Outcome ReadyRoot(int drive, DriveRoot& root);
  uint16_t ParseMounted(std::string_view path, bool wildcards, DosPath& out) const;
  // ReadyRoot and PathMapper::Resolve together.
  Outcome ResolveOn(const DosPath& path, ResolvedPath& out, DriveRoot* rootOut = nullptr);
  Outcome WriteProtectCheck(int drive) const;
  OpenFile* FileOf(int16_t handle);
  int FreeSlot() const;

  Outcome OpenAttempt(const DosPath& p, uint8_t access, uint8_t share, int16_t& handle);
  Outcome CreateAttempt(const DosPath& p, uint8_t attr, bool onlyNew, int16_t& handle);
  Outcome DeleteAttempt(const DosPath& p);
  Outcome RenameAttempt(const DosPath& from, const DosPath& to);
  Outcome SetAttributesAttempt(const DosPath& p, uint8_t attr);
  Outcome FreeSpaceAttempt(int drive, struct statvfs& vfs);
  uint16_t StepFind(FindCursor& cursor, FindData& found);
  void MarkArchived(const OpenFile& file);

  Memory& memory_;
  DosVersion version_;
  uint8_t bootDrive_ = 3;
  int currentDrive_ = 2;
  bool breakChecking_ = false;
  std::array<Drive, 26> drives_{};
  std::array<OpenFile, kMaxOpenFiles> files_{};
  NameUpcaser upcaser_;
  DirCache cache_;
  PathMapper mapper_;
  // The directory whose files Identify named last: a walk that identifies
  // every file of a directory resolves the directory once.
  struct IdentifiedDir {
    int drive = -1;
    std::vector<std::string> components;
    DriveRoot root;
    DirChain chain;  // through the directory: each file is looked up from its descriptor
  };
  IdentifiedDir identified_;
  Outcome IdentifyAttempt(const DosPath& p, FileIdentity& out);
  void Forget();
};

template <class Attempt>
uint16_t HostDos::RunWithCriticalErrors(int drive, Attempt attempt) {
  for (;;) {
    const Outcome o = attempt();
    if (!o.critical) return o.error;
    bool retry = false;
    const uint16_t error = AskCriticalHandler(drive, o, retry);
    if (!retry) return error;
  }
}

}  // namespace ravex::platform::host
