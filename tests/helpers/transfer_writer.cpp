/*
 * Builds transfer file images in memory for the tests. The constructor writes the header of two
 * state stamps, base first and current second. Command and Item append records in call order, End
 * appends the closing record, and Bytes returns the image as it stands. Nothing checks the order
 * of the records, so Raw and odd command letters can make damaged files on purpose. Free functions
 * give the host names of a drive's files and plain whole-file reading and writing.
 */
#include "helpers/transfer_writer.h"

#include <fstream>
#include <iterator>

#include "support/byte_io.h"

namespace ravex::testing {

namespace {

// On the host each of these characters takes three UTF-8 bytes, so kBoxes is nine bytes long.
const std::string kBoxes = "\u2591\u2591\u2591";  // three bytes B0h in CP866

}  // namespace

std::array<uint8_t, transfer::kStateStampSize> StampBytes(uint16_t state) {
  std::array<uint8_t, transfer::kStateStampSize> b{};
  support::PutU16(b.data() + transfer::kStampStateOffset, state);
  // The third carried byte follows the state, so state 1 carries C1 5E 11 7A. Stamps of different
  // states therefore differ beyond their state word.
  const std::array<uint8_t, 4> carried{0xC1, 0x5E, static_cast<uint8_t>(0x10 + state), 0x7A};
  for (std::size_t i = 0; i < carried.size(); ++i)
    b[transfer::kStampCarriedOffset + i] = carried[i];
  return b;
}

TransferWriter::TransferWriter(uint16_t base, uint16_t current) {
  for (uint8_t b : StampBytes(base)) bytes_.push_back(b);
  for (uint8_t b : StampBytes(current)) bytes_.push_back(b);
}

TransferWriter& TransferWriter::Command(char kind) {
  bytes_.push_back(static_cast<uint8_t>(kind));
  // A command is just its letter, padded with zeros to kRecordHeadSize.
  bytes_.insert(bytes_.end(), transfer::kRecordHeadSize - 1, 0);
  return *this;
}

TransferWriter& TransferWriter::Item(char kind, const std::string& name, uint32_t size,
                                     uint16_t time, uint16_t date) {
  // The head is kind, time, date and size, followed by the name with a NUL. Item('A', "C:\\A.COM",
  // 900) appends 9 head bytes and 9 name bytes.
  bytes_.push_back(static_cast<uint8_t>(kind));
  support::PutU16(bytes_, time);
  support::PutU16(bytes_, date);
  support::PutU32(bytes_, size);
  bytes_.insert(bytes_.end(), name.begin(), name.end());
  bytes_.push_back(0);
  return *this;
}

TransferWriter& TransferWriter::Raw(const TransferBytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

TransferBytes ProcessedHeader(uint16_t state) {
  TransferBytes b;
  // These bytes are the same as the header of TransferWriter(state, state).
  for (int i = 0; i < 2; ++i)
    for (uint8_t x : StampBytes(state)) b.push_back(x);
  return b;
}

std::string TransferHostName(char drive) {
  return std::string("RAVEXT-") + drive + "." + kBoxes;
}
std::string TableHostName(char drive) {
  return std::string("RAVEXE-") + drive + "." + kBoxes;
}
std::string NewTableHostName(char drive) {
  // The new table ends in ".BF" rather than the three boxes.
  return std::string("RAVEXE-") + drive + ".BF";
}
std::string SideHostName(char drive) {
  return std::string("~RV2CUR") + drive + "." + kBoxes;
}

void WriteHostFile(const std::filesystem::path& path, const TransferBytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TransferBytes ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as no bytes.
  return TransferBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace ravex::testing
