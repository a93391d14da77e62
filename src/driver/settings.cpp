#include "driver/settings.h"

#include <cstring>

#include "support/byte_io.h"

namespace ravex::driver {

namespace {

using support::kSettingsRecordSize;

// The settings file is opened so that nobody changes it while it is read;
// a file locked by another program simply leaves the defaults.
bool ReadSettingsFile(support::Runtime& rt, const std::string& path, uint8_t* buffer) {
  platform::Dos& dos = rt.dos();
  int16_t handle = -1;
  if (dos.Open(path, platform::kAccessRead | platform::kShareDenyWrite, handle) != 0) return false;
  uint32_t done = 0;
  const uint16_t error = dos.Read(handle, buffer, kSettingsRecordSize, done);
  dos.Close(handle);
  // A short file would leave part of the buffer as the heap had it; such a
  // file cannot be a settings file, so it is refused outright.
  return error == 0 && done == kSettingsRecordSize;
}

bool IsIntactRecord(const uint8_t* record) {
  if (record[support::kSettingsMarkerOffset] != support::kSettingsMarker) return false;
  return ChecksumBytes(std::span(record, support::kSettingsChecksumOffset)) ==
         support::GetU16(record + support::kSettingsChecksumOffset);
}

void TakeSwitches(support::Settings& settings) {
  settings.contentCheck =
      static_cast<int16_t>(support::GetU16(settings.record.data() + support::kContentCheckOffset));
  settings.keepExeHeader =
      static_cast<int16_t>(support::GetU16(settings.record.data() + support::kKeepExeHeaderOffset));
}

}  // namespace

std::string SettingsFilePath(const support::Runtime& rt, const RunOptions& options) {
  std::string path;
  if (options.workDirGiven) {
    path = options.workDir;
  } else {
    const std::string& program = rt.machine.ProgramPath();
    const std::size_t slash = program.rfind('\\');
    if (slash != std::string::npos) path = program.substr(0, slash + 1);
  }
  path += kSettingsFileName;
  return path;
}

void ScrambleSettings(std::span<uint8_t> buffer) {
  const std::size_t n = buffer.size();
  for (std::size_t i = 0; i < n; ++i) buffer[i] ^= static_cast<uint8_t>((n - i) & 0xFF);
}

uint16_t ChecksumBytes(std::span<const uint8_t> bytes) {
  const std::size_t m = bytes.size();
  if (m < 2) return 0;
  uint16_t sum = (m & 1) ? bytes[m - 1] : 0;
  const std::size_t words = m / 2;
  for (std::size_t i = 0; i < words; ++i) {
    const uint16_t k = static_cast<uint16_t>(words - i);
    const uint16_t t = static_cast<uint16_t>(support::GetU16(bytes.data() + 2 * i) ^ k);
    // An add with carry of t after a plain add of t: the carry of the first
    // add goes into the second.
    const uint32_t first = uint32_t{sum} + t;
    const uint16_t carry = first > 0xFFFF ? 1 : 0;
    sum = static_cast<uint16_t>(first + t + carry);
  }
  return sum;
}

uint16_t SettingsChecksum(const support::SettingsRecord& record) {
  return ChecksumBytes(std::span(record.data(), support::kSettingsChecksumOffset));
}

void LoadSettings(support::Runtime& rt, const RunOptions& options) {
  auto* buffer = static_cast<uint8_t*>(rt.heap().Allocate(kSettingsRecordSize));
  if (buffer) {
    buffer[0] = 0;
    if (ReadSettingsFile(rt, SettingsFilePath(rt, options), buffer)) {
      ScrambleSettings(std::span(buffer, kSettingsRecordSize));
      if (IsIntactRecord(buffer))
        std::memcpy(rt.settings.record.data(), buffer, kSettingsRecordSize);
    }
    rt.heap().Release(buffer);
  }
  TakeSwitches(rt.settings);
}

}  // namespace ravex::driver
