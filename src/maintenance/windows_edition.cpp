// The Windows edition of this program copes with disks of very many files;
// when it is installed beside us, the user may leave the first creation of
// the tables to it.
#include <array>
#include <string>

#include "maintenance/create_tables.h"
#include "support/file_ops.h"

namespace ravex::maintenance {

namespace {

inline constexpr uint32_t kSignatureOffset = 526;
inline constexpr uint32_t kSignatureWindow = 20;
inline constexpr std::string_view kSignature = "RavexExt";

}  // namespace

int16_t HasEditionSignature(support::Runtime& rt, std::string_view path) {
  int16_t handle = support::kNoHandle;
  if (support::OpenForRead(rt, path, handle) != 0) return 0;
  std::array<char, kSignatureWindow + 1> bytes{};
  uint32_t got = 0;
  platform::Dos& dos = rt.dos();
  uint32_t position = 0;
  if (dos.Seek(handle, kSignatureOffset, platform::kSeekSet, position) == 0)
    dos.Read(handle, bytes.data(), kSignatureWindow, got);
  support::CloseFile(rt, handle);
  for (uint32_t i = 0; i < kSignatureWindow; ++i)
    if (bytes[i] == '\0') bytes[i] = ' ';
  bytes[kSignatureWindow] = '\0';
  return std::string_view(bytes.data(), kSignatureWindow).find(kSignature) != std::string_view::npos
             ? 1
             : 0;
}

int16_t WindowsEditionPresent(support::Runtime& rt) {
  const std::string& own = rt.machine.ProgramPath();
  const std::size_t slash = own.rfind('\\');
  const std::string directory =
      slash == std::string::npos ? std::string() : own.substr(0, slash + 1);
  platform::FindState state;
  platform::FindData found;
  for (uint16_t e = rt.dos().FindFirst(directory + "*.exe", 0, state, found); e == 0;
       e = rt.dos().FindNext(state, found)) {
    if (HasEditionSignature(rt, directory + found.name)) return 1;
  }
  return 0;
}

}  // namespace ravex::maintenance
