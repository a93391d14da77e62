// Builds TransferFiles as the checker writes them, record by record, for the
// tests: a header of two stamps, commands, items and end records, and raw
// bytes for damaged files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "transfer/transfer_format.h"

namespace ravex::testing {

using TransferBytes = std::vector<uint8_t>;

class TransferWriter {
 public:
  // The four carried bytes of each stamp are filled with a recognisable pattern.
  TransferWriter(uint16_t base, uint16_t current);

  TransferWriter& Command(char kind);  // B, R, Z (or anything, for damage)
  TransferWriter& Batch() { return Command(transfer::kBatchLetter); }
  TransferWriter& Request() { return Command(transfer::kRequestLetter); }
  TransferWriter& Zero() { return Command(transfer::kZeroTableLetter); }
  TransferWriter& Item(char kind, const std::string& name, uint32_t size = 0, uint16_t time = 0,
                       uint16_t date = 0);
  TransferWriter& End() { return Command(transfer::kEndLetter); }
  TransferWriter& Raw(const TransferBytes& bytes);

  const TransferBytes& Bytes() const { return bytes_; }

 private:
  TransferBytes bytes_;
};

// The header a processed file keeps: the stamp twice.
TransferBytes ProcessedHeader(uint16_t state);
// The bytes of a stamp as TransferWriter writes it.
std::array<uint8_t, transfer::kStateStampSize> StampBytes(uint16_t state);

// Host (UTF-8) names of a drive's files under the default name pattern.
std::string TransferHostName(char drive);
std::string TableHostName(char drive);
std::string NewTableHostName(char drive);
std::string SideHostName(char drive);

// Plain host file access for the end-to-end tests.
void WriteHostFile(const std::filesystem::path& path, const TransferBytes& bytes);
TransferBytes ReadHostFile(const std::filesystem::path& path);

}  // namespace ravex::testing
