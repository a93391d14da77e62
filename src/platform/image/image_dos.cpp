/*
 * Puts image-backed drives on top of a host DOS: paths and handles on letters that have an image
 * are served by ImageDrive objects, and everything else passes to the host. Each handle the
 * program sees is kFirstHandle plus a slot in a route table; the slot records either the host's
 * own handle or the image drive's file number. Image operations go through Run, which sends
 * critical errors to the program's handler and retries as it answers. Each image file is opened
 * once per real path and shared by every drive that shows one of its partitions, and a claim map
 * keeps two letters from mounting the same volume.
 */
#include "platform/image/image_dos.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/dos_time.h"
#include "platform/host/dos_tables.h"
#include "platform/host/file_identity.h"
#include "platform/host/free_space.h"
#include "platform/host/path_map.h"

namespace ravex::platform::image {

namespace {

// Handles handed out run from 5 through 259; RouteOf rejects anything outside that range.
constexpr int kFirstHandle = 5;
constexpr int kMaxOpenFiles = 255;
// GetExtFreeSpace on an image drive is refused when the reported version is below 7.10.
constexpr DosVersion kFirstVersionWith7303h{7, 10};

DosStamp LocalStampNow() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  // When the local time cannot be computed, the stamp packed from default fields is used.
  if (!::localtime_r(&now, &local)) return PackDosStamp({});
  return PackDosStamp({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec});
}

// Gives one key to different spellings of the same file; when realpath fails, the name is used as
// given.
std::string RealPath(const std::string& file) {
  char buf[PATH_MAX];
  return ::realpath(file.c_str(), buf) ? std::string(buf) : file;
}

// Opens each image file once, however many drives show its partitions, and
// for writing when any of them is writable.
StoreOpener SharedFileOpener(const std::vector<ImageMount>& images) {
  auto writable = std::make_shared<std::map<std::string, bool>>();
  // Writable means writable for any mount of the file, so the file is opened read-write even when
  // the first mount to open it is read-only.
  for (const auto& m : images) (*writable)[RealPath(m.file)] |= !m.readOnly;
  auto open = std::make_shared<std::map<std::string, std::shared_ptr<ImageStore>>>();
  // Copies of the opener share both maps. Each call wraps the single store for the file in a new
  // SharedStore.
  return [writable, open](const ImageMount& m) {
    const std::string key = RealPath(m.file);
    auto it = open->find(key);
    if (it == open->end()) {
      OpenImageResult r = OpenImageFile(m.file, !(*writable)[key]);
      // A failed open is returned as it is and not remembered, so a later mount of the same file
      // tries again.
      if (!r.store) return r;
      it = open->emplace(key, std::shared_ptr<ImageStore>(std::move(r.store))).first;
    }
    return OpenImageResult{std::make_unique<SharedStore>(it->second), ""};
  };
}

class ImageDos final : public Dos, public host::IdentitySource {
 public:
  ImageDos(Memory& memory, std::unique_ptr<Dos> host, std::vector<ImageMount> images,
           ImageDosOptions options)
      : host_(std::move(host)), upcaser_(memory) {
    if (!options.open) options.open = SharedFileOpener(images);
    if (!options.now) options.now = LocalStampNow;
    // Keyed by real path and volume offset: the first letter to claim a volume keeps it, the same
    // letter may claim it again, and any other letter gets a message naming the owner.
    auto claims = std::make_shared<std::map<std::pair<std::string, uint64_t>, char>>();
    VolumeClaim claim = [claims](const ImageMount& m,
                                 uint64_t offset) -> std::optional<std::string> {
      const auto [it, fresh] = claims->try_emplace({RealPath(m.file), offset}, m.letter);
      if (fresh || it->second == m.letter) return std::nullopt;
      return std::string("the volume is already drive ") + it->second + ":";
    };
    // The upcasing lambda keeps a pointer to this object's upcaser, so it is valid only while this
    // ImageDos lives.
    const host::NameUpcaser* up = &upcaser_;
    for (auto& m : images) {
      const int d = m.letter - 'A';
      // Letters outside A to Z are skipped, and so is a letter that already has a drive; the first
      // mount for a letter wins.
      if (d < 0 || d >= 26 || drives_[static_cast<std::size_t>(d)]) continue;
      drives_[static_cast<std::size_t>(d)] = std::make_unique<ImageDrive>(
          m, options.open, options.report, [up](std::string_view s) { return up->Upcase(s); },
          options.now, claim);
    }
    // Sized once; FreeRoute and RouteOf index it directly.
    routes_.resize(kMaxOpenFiles);
  }

  // Calls that do not touch files go straight to the host.
  DosVersion Version() override { return host_->Version(); }
  uint8_t BootDrive() override { return host_->BootDrive(); }
  uint8_t CurrentDrive() override { return host_->CurrentDrive(); }
  bool BreakChecking() override { return host_->BreakChecking(); }
  void SetBreakChecking(bool on) override { host_->SetBreakChecking(on); }
  FarPtr ListOfLists() override { return host_->ListOfLists(); }
  std::optional<FarPtr> UpcaseTable() override { return host_->UpcaseTable(); }
  uint8_t DesqviewProbe() override { return host_->DesqviewProbe(); }
  void SetCriticalErrorHandler(CriticalErrorHandler h) override {
    host_->SetCriticalErrorHandler(h);
    // The handler is given to the host and also kept here, where Run reads it for image drives.
    Dos::SetCriticalErrorHandler(std::move(h));
  }

  uint16_t Open(std::string_view path, uint8_t mode, int16_t& handle) override {
    host::DosPath p;
    ImageDrive* drive = Route(path, false, p);
    if (!drive) return HostHandle(host_->Open(path, mode, handle), handle);
    // Access is in bits 0 to 2 and sharing in bits 4 to 6, and bit 3 must be clear. Mode 0x42, for
    // example, gives access 2 and share 4.
    const uint8_t access = mode & 0x07;
    const uint8_t share = (mode >> 4) & 0x07;
    if (access > kAccessReadWrite || share > (kShareDenyNone >> 4) || (mode & 0x08))
      return kErrInvalidAccess;
    // A free route is checked before the image file is opened, so ImageHandle always finds a slot.
    if (FreeRoute() < 0) return kErrTooManyOpenFiles;
    int file = -1;
    const uint16_t rc =
        Run(p.drive, [&] { return drive->Open(p.components, access, share, file); });
    return rc ? rc : ImageHandle(p.drive, file, handle);
  }

  uint16_t Create(std::string_view path, uint8_t attr, int16_t& handle) override {
    return CreateFile(path, attr, false, handle);
  }

  uint16_t CreateNew(std::string_view path, uint8_t attr, int16_t& handle) override {
    return CreateFile(path, attr, true, handle);
  }

  uint16_t Read(int16_t handle, void* buffer, uint32_t count, uint32_t& done) override {
    // done is zeroed first, so every error path reports nothing transferred.
    done = 0;
    const RouteEntry* r = RouteOf(handle);
    if (!r) return kErrInvalidHandle;
    if (!r->image) return host_->Read(HostHandleOf(*r), buffer, count, done);
    ImageDrive& d = *drives_[static_cast<std::size_t>(r->drive)];
    if (d.WriteOnlyHandle(r->inner)) return kErrAccessDenied;
    return Run(r->drive, [&] { return d.Read(r->inner, buffer, count, done); });
  }

  uint16_t Write(int16_t handle, const void* buffer, uint32_t count, uint32_t& done) override {
    done = 0;
    const RouteEntry* r = RouteOf(handle);
    if (!r) return kErrInvalidHandle;
    if (!r->image) return host_->Write(HostHandleOf(*r), buffer, count, done);
    ImageDrive& d = *drives_[static_cast<std::size_t>(r->drive)];
    if (d.ReadOnlyHandle(r->inner)) return kErrAccessDenied;
    return Run(r->drive, [&] { return d.Write(r->inner, buffer, count, done); });
  }

  uint16_t Seek(int16_t handle, int32_t offset, uint8_t origin, uint32_t& position) override {
    const RouteEntry* r = RouteOf(handle);
    if (!r) return kErrInvalidHandle;
    if (!r->image) return host_->Seek(HostHandleOf(*r), offset, origin, position);
    // Seek touches no sectors, so it does not go through Run.
    return drives_[static_cast<std::size_t>(r->drive)]->Seek(r->inner, offset, origin, position);
  }

  uint16_t Close(int16_t handle) override {
    RouteEntry* r = RouteOf(handle);
    if (!r) return kErrInvalidHandle;
    // The route is freed before the close, so the handle is gone even when the close fails.
    const RouteEntry route = *r;
    *r = RouteEntry{};
    if (!route.image) return host_->Close(HostHandleOf(route));
    return Run(route.drive,
               [&] { return drives_[static_cast<std::size_t>(route.drive)]->Close(route.inner); });
  }

  uint16_t Commit(int16_t handle) override {
    return OnHandle(
        handle, [&](int16_t h) { return host_->Commit(h); },
        [&](ImageDrive& d, int f) { return d.Commit(f); });
  }

  uint16_t GetFileTime(int16_t handle, uint16_t& time, uint16_t& date) override {
    return OnHandle(
        handle, [&](int16_t h) { return host_->GetFileTime(h, time, date); },
        [&](ImageDrive& d, int f) { return d.GetFileTime(f, time, date); });
  }

  uint16_t SetFileTime(int16_t handle, uint16_t time, uint16_t date) override {
    return OnHandle(
        handle, [&](int16_t h) { return host_->SetFileTime(h, time, date); },
        [&](ImageDrive& d, int f) { return d.SetFileTime(f, time, date); });
  }

  uint16_t Delete(std::string_view path) override {
    host::DosPath p;
    ImageDrive* drive = Route(path, false, p);
    if (!drive) return host_->Delete(path);
    return Run(p.drive, [&] { return drive->Delete(p.components); });
  }

  uint16_t Rename(std::string_view from, std::string_view to) override {
    host::DosPath a, b;
    ImageDrive* da = Route(from, false, a);
    ImageDrive* db = Route(to, false, b);
    if (!da && !db) return host_->Rename(from, to);
    // Both paths are parsed again, so a parse error in either one is returned instead of sending
    // the pair to the host.
    if (const uint16_t rc = host::ParseDosPath(from, CurrentDrive(), false, a)) return rc;
    if (const uint16_t rc = host::ParseDosPath(to, CurrentDrive(), false, b)) return rc;
    // A source on the host with its target on an image drive, or two different drives, count as
    // not the same device.
    if (a.drive != b.drive || !da) return kErrNotSameDevice;
    return Run(a.drive, [&] { return da->Rename(a.components, b.components); });
  }

  uint16_t GetAttributes(std::string_view path, uint8_t& attr) override {
    host::DosPath p;
    ImageDrive* drive = Route(path, false, p);
    if (!drive) return host_->GetAttributes(path, attr);
    return Run(p.drive, [&] { return drive->GetAttributes(p.components, attr); });
  }

  uint16_t SetAttributes(std::string_view path, uint8_t attr) override {
    host::DosPath p;
    ImageDrive* drive = Route(path, false, p);
    if (!drive) return host_->SetAttributes(path, attr);
    return Run(p.drive, [&] { return drive->SetAttributes(p.components, attr); });
  }

  uint16_t FindFirst(std::string_view pattern, uint8_t attrMask, FindState& state,
                     FindData& found) override {
    state.impl.reset();
    host::DosPath p;
    ImageDrive* drive = Route(pattern, true, p);
    // A single RoutedFind holds either the host's find state or an image cursor; FindNext picks
    // the side by whether the cursor is set.
    auto routed = std::make_shared<RoutedFind>();
    if (!drive) {
      const uint16_t rc = host_->FindFirst(pattern, attrMask, routed->host, found);
      if (rc == kErrNone) state.impl = routed;
      return rc;
    }
    // A pattern with no components after the drive matches nothing on an image drive.
    if (p.components.empty()) return kErrPathNotFound;
    routed->drive = p.drive;
    const uint16_t rc = Run(
        p.drive, [&] { return drive->FindFirst(p.components, attrMask, routed->cursor, found); });
    if (rc == kErrNone) state.impl = routed;
    return rc;
  }

  uint16_t FindNext(FindState& state, FindData& found) override {
    if (!state.impl) return kErrNoMoreFiles;
    auto* routed = static_cast<RoutedFind*>(state.impl.get());
    const uint16_t rc = routed->cursor ? drives_[static_cast<std::size_t>(routed->drive)]->FindNext(
                                             *routed->cursor, found)
                                       : host_->FindNext(routed->host, found);
    // Any error, including running out of matches, drops the state, so later FindNext calls report
    // no more files.
    if (rc) state.impl.reset();
    return rc;
  }

  // A FAT directory entry holds no inode and no change time, and the image
  // file can be written behind DOS's back with the entry's date and size
  // kept: an image drive's files have no identity to trust, and a program
  // that watches files reads them.  The host's drives keep theirs.
  uint16_t Identify(std::string_view path, host::FileIdentity& out) override {
    out = host::FileIdentity{};
    host::DosPath p;
    if (Route(path, false, p)) return kErrInvalidFunction;
    return host::IdentifyFile(*host_, path, out);
  }

  uint16_t IdentifyFound(const FindState& state, host::FileIdentity& out) override {
    out = host::FileIdentity{};
    const auto* routed = static_cast<const RoutedFind*>(state.impl.get());
    if (!routed) return kErrNoMoreFiles;
    if (routed->cursor) return kErrInvalidFunction;
    return host::IdentifyFound(*host_, routed->host, out);
  }

  uint16_t GetFreeSpace(uint8_t drive, FreeSpace& out) override {
    // Here 0 means the current drive and other values count from 1: drive 3 is index 2.
    const int d = drive == 0 ? CurrentDrive() : drive - 1;
    if (d < 0 || d >= 26 || !drives_[static_cast<std::size_t>(d)])
      return host_->GetFreeSpace(drive, out);
    out = FreeSpace{};
    host::HostGeometry g;
    const uint16_t rc = Geometry(d, g);
    if (!rc) out = host::FreeSpaceFor36h(g);
    return rc;
  }

  uint16_t GetExtFreeSpace(std::string_view root, ExtFreeSpace& out) override {
    host::DosPath p;
    if (!Route(root, false, p)) return host_->GetExtFreeSpace(root, out);
    out = ExtFreeSpace{};
    const DosVersion v = Version();
    // With 7.10 as the bound, version 7.0 is refused and 7.10 passes.
    if (v.major < kFirstVersionWith7303h.major ||
        (v.major == kFirstVersionWith7303h.major && v.minor < kFirstVersionWith7303h.minor))
      return kErrInvalidFunction;
    host::HostGeometry g;
    const uint16_t rc = Geometry(p.drive, g);
    if (!rc) out = host::FreeSpaceFor7303h(g);
    return rc;
  }

  uint16_t AbsoluteRead(uint8_t drive, uint32_t sector, std::array<uint8_t, 512>& data) override {
    // Absolute disk access numbers drives from 0 and, unlike file calls, reports errors through
    // DirectError rather than Run.
    if (drive >= 26 || !drives_[drive]) return host_->AbsoluteRead(drive, sector, data);
    return DirectError(drives_[drive]->AbsoluteRead(sector, data));
  }

  uint16_t AbsoluteWrite(uint8_t drive, uint32_t sector,
                         const std::array<uint8_t, 512>& data) override {
    if (drive >= 26 || !drives_[drive]) return host_->AbsoluteWrite(drive, sector, data);
    return DirectError(drives_[drive]->AbsoluteWrite(sector, data));
  }

 private:
  uint16_t CreateFile(std::string_view path, uint8_t attr, bool onlyNew, int16_t& handle) {
    host::DosPath p;
    ImageDrive* drive = Route(path, false, p);
    if (!drive) {
      const uint16_t rc =
          onlyNew ? host_->CreateNew(path, attr, handle) : host_->Create(path, attr, handle);
      return HostHandle(rc, handle);
    }
    // A file cannot be created with the volume-label or directory attribute.
    if (attr & (kAttrVolume | kAttrDirectory)) return kErrAccessDenied;
    if (FreeRoute() < 0) return kErrTooManyOpenFiles;
    int file = -1;
    const uint16_t rc = Run(p.drive, [&] {
      // A retry after a critical error first closes any file the earlier attempt left open.
      if (file >= 0) drive->Close(file);  // a retried attempt starts afresh
      file = -1;
      return drive->Create(p.components, attr, onlyNew, file);
    });
    if (rc) {
      // When the final answer is an error, any file that was opened is closed, so no file number
      // is left without a handle.
      if (file >= 0) drive->Close(file);
      return rc;
    }
    return ImageHandle(p.drive, file, handle);
  }

  // One slot of the route table; a zeroed entry marks the slot unused.
  struct RouteEntry {
    bool used = false;
    bool image = false;
    int drive = 0;
    int inner = 0;  // the host's handle, or the image drive's file number
  };
  struct RoutedFind {
    int drive = 0;
    FindState host;
    std::shared_ptr<ImageDrive::FindCursor> cursor;
  };

  // The image drive a path lies on, with the path parsed; null for the host.
  ImageDrive* Route(std::string_view path, bool wildcards, host::DosPath& p) {
    // A path that fails to parse goes to the host, which reports its own error.
    if (host::ParseDosPath(path, CurrentDrive(), wildcards, p) != kErrNone) return nullptr;
    return drives_[static_cast<std::size_t>(p.drive)].get();
  }

  // Returns the lowest unused slot, or -1 when all 255 are taken.
  int FreeRoute() const {
    for (int i = 0; i < kMaxOpenFiles; ++i)
      if (!routes_[static_cast<std::size_t>(i)].used) return i;
    return -1;
  }

  // A host route keeps the host's own handle, which came as an int16_t.
  static int16_t HostHandleOf(const RouteEntry& r) { return static_cast<int16_t>(r.inner); }

  RouteEntry* RouteOf(int16_t handle) {
    const int slot = handle - kFirstHandle;
    if (slot < 0 || slot >= kMaxOpenFiles) return nullptr;
    RouteEntry& r = routes_[static_cast<std::size_t>(slot)];
    return r.used ? &r : nullptr;
  }

  // Wraps a handle the host just opened. Slot 0 becomes handle 5. When no slot is free, the host
  // handle is closed again, so the host keeps no file the program cannot reach.
  uint16_t HostHandle(uint16_t rc, int16_t& handle) {
    if (rc) return rc;
    const int slot = FreeRoute();
    if (slot < 0) {
      host_->Close(handle);
      return kErrTooManyOpenFiles;
    }
    routes_[static_cast<std::size_t>(slot)] = {true, false, 0, handle};
    handle = static_cast<int16_t>(kFirstHandle + slot);
    return kErrNone;
  }

  // Relies on the caller having checked FreeRoute before the file was opened.
  uint16_t ImageHandle(int drive, int file, int16_t& handle) {
    const int slot = FreeRoute();
    routes_[static_cast<std::size_t>(slot)] = {true, true, drive, file};
    handle = static_cast<int16_t>(kFirstHandle + slot);
    return kErrNone;
  }

  template <class HostCall, class ImageCall>
  uint16_t OnHandle(int16_t handle, HostCall onHost, ImageCall onImage) {
    const RouteEntry* r = RouteOf(handle);
    if (!r) return kErrInvalidHandle;
    if (!r->image) return onHost(HostHandleOf(*r));
    ImageDrive& d = *drives_[static_cast<std::size_t>(r->drive)];
    const int inner = r->inner;
    return Run(r->drive, [&] { return onImage(d, inner); });
  }

  uint16_t Geometry(int drive, host::HostGeometry& g) {
    uint64_t clusterBytes = 0, total = 0, available = 0;
    // The sectors-per-cluster and bytes-per-sector values are fetched but not passed on; only the
    // byte totals reach the geometry.
    uint32_t spc = 0, bps = 0;
    const uint16_t rc = Run(drive, [&] {
      return drives_[static_cast<std::size_t>(drive)]->FreeSpace(clusterBytes, total, available,
                                                                 spc, bps);
    });
    g = {clusterBytes, total, available};
    return rc;
  }

  // Runs attempt until it ends without a critical error or the handler says
  // otherwise, as the host backend does.
  template <class Attempt>
  uint16_t Run(int drive, Attempt attempt) {
    for (;;) {
      const Outcome o = attempt();
      if (!o.critical) return o.error;
      const uint8_t code = *o.critical;
      // Fail, retry and ignore are always offered, and the write bit is set when the failed step
      // was a write.
      const uint8_t flags = static_cast<uint8_t>(kCritAllowFail | kCritAllowRetry |
                                                 kCritAllowIgnore | (o.write ? kCritWrite : 0));
      const CriticalErrorHandler& handler = GetCriticalErrorHandler();
      const CriticalAnswer answer =
          handler ? handler(code, flags, static_cast<uint8_t>(drive)) : CriticalAnswer::kFail;
      // Retry runs the whole attempt again from the start.
      if (answer == CriticalAnswer::kRetry) continue;
      // Ignore on a failed write must not look like success to the program.
      return answer == CriticalAnswer::kIgnore ? DosErrorOfCritical(code) : uint16_t{kErrFail};
    }
  }

  std::unique_ptr<Dos> host_;
  host::NameUpcaser upcaser_;
  std::array<std::unique_ptr<ImageDrive>, 26> drives_{};
  std::vector<RouteEntry> routes_;
};

}  // namespace

// A mount is either an image file itself or an image file followed by '@' and one or two digits.
// "disk.img@2" gives partition 2 of disk.img; "disk.img@123" and "disk.img@" are rejected.
std::optional<ImageMount> ImageMountOf(const host::DriveMount& drive) {
  ImageMount m;
  m.letter = drive.letter;
  m.readOnly = drive.readOnly;
  m.file = drive.hostDir;
  if (IsImageFile(m.file)) return m;
  const auto at = m.file.rfind('@');
  if (at == std::string::npos || at + 1 == m.file.size() || m.file.size() - at > 3)
    return std::nullopt;
  for (std::size_t i = at + 1; i < m.file.size(); ++i)
    if (m.file[i] < '0' || m.file[i] > '9') return std::nullopt;
  const std::string file = m.file.substr(0, at);
  if (!IsImageFile(file)) return std::nullopt;
  // At most two digits get this far, so the number always fits in an int.
  const int n = std::stoi(m.file.substr(at + 1));
  m.file = file;
  // Beyond the four entries of the table nothing can be found; Ready says so.
  m.partition = n >= 1 && n <= 4 ? n : -1;
  return m;
}

std::unique_ptr<Dos> MakeImageDos(Memory& memory, std::unique_ptr<Dos> host,
                                  std::vector<ImageMount> images, ImageDosOptions options) {
  return std::make_unique<ImageDos>(memory, std::move(host), std::move(images), std::move(options));
}

std::unique_ptr<Dos> MakeDrivesDos(Memory& memory, const host::HostDosConfig& config,
                                   ImageDosOptions options) {
  std::vector<ImageMount> images;
  // Only drives whose host path names an image, or an image with a partition number, become image
  // mounts.
  for (const auto& d : config.drives)
    if (auto m = ImageMountOf(d)) images.push_back(*m);
  auto host = host::MakeHostDos(memory, config);
  // With no image mounts, the plain host DOS is returned without a wrapper.
  if (images.empty()) return host;
  return MakeImageDos(memory, std::move(host), std::move(images), std::move(options));
}

}  // namespace ravex::platform::image
