// The three checksums that prove a rebuilt file equals the file captured:
// the sum of its 32-bit words, the sum of its 16-bit words, and the sum of
// its 16-bit words each XORed with the word's index in the file (all
// little-endian, all wrapping).  An odd last byte counts as a word with a
// zero high byte; a short last 32-bit word is padded with zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/runtime.h"
#include "tables/restore_info.h"

namespace ravex::analysis {

// The sums are defined over 8192-byte chunks, but they do not depend on the
// chunk size, so the file is read in larger pieces: on the host a read costs
// a system call, and 8192-byte reads spend more time in calls than in
// copying.  A read that fails fails the same way whatever its size.
inline constexpr uint32_t kSumBufferSize = 8192;
inline constexpr uint32_t kSumReadSize = 8 * kSumBufferSize;

struct FileSums {
  uint32_t whole = 0;
  uint16_t word = 0;
  uint16_t indexed = 0;
  friend bool operator==(const FileSums&, const FileSums&) = default;
};

// The sums of a file fed to it piece by piece, in order.  Every piece but the
// last must be a whole number of 32-bit words, so that words never straddle
// two pieces.
class SumAccumulator {
 public:
  void Add(const uint8_t* data, std::size_t n);
  const FileSums& sums() const { return sums_; }

 private:
  FileSums sums_;
  uint16_t index_ = 0;  // index of the next 16-bit word, modulo 65536
};

FileSums SumsOf(std::span<const uint8_t> bytes);

// Whoever wants to see the file's bytes as the sums pass reads them.  Pieces
// arrive in file order, each at its file offset.
class FileChunkObserver {
 public:
  virtual ~FileChunkObserver() = default;
  virtual void Observe(int32_t offset, const uint8_t* data, std::size_t n) = 0;
};

// Reads length bytes from the start of the file.  0, or 1 when a seek or read
// failed (the file operation has shown its message).
int16_t ComputeFileSums(support::Runtime& rt, int16_t handle, int32_t length, uint32_t& whole,
                        uint16_t& word, uint16_t& indexed);
// readSize must be a multiple of 4 and at most kSumReadSize.
int16_t ComputeFileSums(support::Runtime& rt, int16_t handle, int32_t length, FileSums& sums,
                        FileChunkObserver* observer, uint32_t readSize = kSumReadSize);

// 0 when the first info.fileLength bytes of buffer give the record's sums,
// else 3 (also when the buffer is shorter than the file).
int16_t CheckBufferSums(const tables::RestoreInfo& info, std::span<const uint8_t> buffer);

}  // namespace ravex::analysis
