#include "platform/host/file_identity.h"

#include "platform/host/host_dos_impl.h"

namespace ravex::platform::host {

namespace {

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

uint16_t HostDos::Identify(std::string_view path, FileIdentity& out) {
  out = FileIdentity{};
  DosPath p;
  if (const uint16_t rc = ParseMounted(path, false, p)) return rc;
  return RunWithCriticalErrors(p.drive, [&]() -> Outcome {
    ResolvedPath r;
    if (Outcome o = ResolveOn(p, r); o.critical || o.error) return o;
    if (!r.exists)
      return Outcome::Error(p.components.empty() ? kErrPathNotFound : kErrFileNotFound);
    out.size = S_ISDIR(r.st.st_mode) ? 0 : static_cast<uint64_t>(r.st.st_size);
    out.mtime = Nanoseconds(r.st.st_mtim);
    out.ctime = Nanoseconds(r.st.st_ctim);
    out.inode = static_cast<uint64_t>(r.st.st_ino);
    out.device = static_cast<uint64_t>(r.st.st_dev);
    out.directory = S_ISDIR(r.st.st_mode);
    return Outcome::Ok();
  });
}

uint16_t IdentifyFile(Dos& dos, std::string_view path, FileIdentity& out) {
  out = FileIdentity{};
  auto* host = dynamic_cast<HostDos*>(&dos);
  if (!host) return kErrInvalidFunction;
  return host->Identify(path, out);
}

}  // namespace ravex::platform::host
