/*
 * Host-side helpers for the checker: the current local time as a DOS stamp, a progress line on
 * standard error that is redrawn in place, and identity lookups bound to the machine's Dos.
 */
#include "checker/host_console.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/host/file_identity.h"

namespace ravex::checker {

namespace {

std::string Megabytes(uint64_t bytes) {
  char text[32];
  // Decimal megabytes (10^6 bytes), shown with one decimal place.
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

platform::DosStamp HostNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If the local time cannot be had, the default stamp is returned.
  if (::localtime_r(&now, &local) == nullptr) return {};
  platform::DosDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // tm_sec can be 60 during a leap second, which a DOS stamp cannot hold.
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return platform::PackDosStamp(t);
}

std::string ProgressText(const DigestProgress& p) {
  std::string text = std::to_string(p.files) + "/" + std::to_string(p.totalFiles) + " files, " +
                     Megabytes(p.bytes) + "/" + Megabytes(p.totalBytes) + " MB";
  // The rate is only computed once time has passed and bytes were read, so it never divides by
  // zero. Example: 50 MB of 200 MB in 10 s gives 5 MB/s and 30 s left.
  if (p.seconds > 0 && p.bytes > 0) {
    const double rate = static_cast<double>(p.bytes) / p.seconds;
    const uint64_t left = p.totalBytes > p.bytes ? p.totalBytes - p.bytes : 0;
    text += ", " + Megabytes(static_cast<uint64_t>(rate)) + " MB/s, " +
            std::to_string(static_cast<uint64_t>(static_cast<double>(left) / rate + 0.5)) +
            " s left";
  }
  return text;
}

ProgressFn MakeProgressLine() {
  // Without a terminal no callback is returned, which lets DigestFiles skip its watcher when it
  // runs on one thread.
  if (!::isatty(STDERR_FILENO)) return {};
  return [](const DigestProgress& p) {
    // Carriage return and erase to the end of the line: the line is
    // redrawn where it stands and leaves nothing behind.
    if (p.totalFiles == 0)
      std::fputs("\r\x1b[K", stderr);
    else
      std::fprintf(stderr, "\r%s\x1b[K", ProgressText(p).c_str());
    std::fflush(stderr);
  };
}

IdentifyFn HostIdentity(platform::Machine& machine) {
  // The machine is captured by reference and must outlive the returned function.
  return [&machine](std::string_view path, FileIdentity& out) {
    return platform::host::IdentifyFile(machine.dos(), path, out);
  };
}

IdentifyFoundFn HostFoundIdentity(platform::Machine& machine) {
  return [&machine](const platform::FindState& state, FileIdentity& out) {
    return platform::host::IdentifyFound(machine.dos(), state, out);
  };
}

}  // namespace ravex::checker
