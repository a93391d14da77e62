#include "helpers/transfer_writer.h"

#include <fstream>
#include <iterator>

namespace ravex::testing {

namespace {

void Put16(TransferBytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(TransferBytes& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}

const std::string kBoxes = "\u2591\u2591\u2591";  // three bytes B0h in CP866

}  // namespace

std::array<uint8_t, 6> StampBytes(uint16_t state) {
  return {static_cast<uint8_t>(state),
          static_cast<uint8_t>(state >> 8),
          0xC1,
          0x5E,
          static_cast<uint8_t>(0x10 + state),
          0x7A};
}

TransferWriter::TransferWriter(uint16_t base, uint16_t current) {
  for (uint8_t b : StampBytes(base)) bytes_.push_back(b);
  for (uint8_t b : StampBytes(current)) bytes_.push_back(b);
}

TransferWriter& TransferWriter::Command(char kind) {
  bytes_.push_back(static_cast<uint8_t>(kind));
  bytes_.insert(bytes_.end(), 9, 0);
  return *this;
}

TransferWriter& TransferWriter::Item(char kind, const std::string& name, uint32_t size,
                                     uint16_t time, uint16_t date) {
  bytes_.push_back(static_cast<uint8_t>(kind));
  Put16(bytes_, time);
  Put16(bytes_, date);
  Put32(bytes_, size);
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
  return TransferBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace ravex::testing
