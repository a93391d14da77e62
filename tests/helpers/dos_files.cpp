/*
 * Reads a whole DOS file into memory and writes a byte vector out as a file, both through the
 * runtime's file operations, closing the handle again on every path once it has been opened.
 */
#include "helpers/dos_files.h"

#include "support/file_ops.h"

namespace ravex::testing {

std::vector<uint8_t> ReadDosFile(support::Runtime& rt, const std::string& path) {
  int16_t h = -1;
  if (support::OpenForRead(rt, path, h) != 0) return {};
  int32_t len = 0;
  support::GetFileLength(rt, h, len);
  // A length of zero or below gives an empty vector and skips the read, so an empty file and a
  // failed length query look the same to the caller.
  std::vector<uint8_t> b(static_cast<std::size_t>(len > 0 ? len : 0));
  if (len > 0) support::ReadExact(rt, h, b.data(), static_cast<uint32_t>(len));
  support::CloseFile(rt, h);
  return b;
}

bool WriteDosFile(support::Runtime& rt, const std::string& path,
                  const std::vector<uint8_t>& bytes) {
  int16_t h = -1;
  if (support::CreateForWrite(rt, path, h) != 0) return false;
  // No bytes means nothing is written and the call still succeeds, leaving an empty file.
  const bool ok = bytes.empty() || support::WriteExact(rt, h, bytes.data(),
                                                       static_cast<uint32_t>(bytes.size())) == 0;
  support::CloseFile(rt, h);
  return ok;
}

}  // namespace ravex::testing
