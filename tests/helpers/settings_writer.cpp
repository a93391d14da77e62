/*
 * Builds a settings record the way the set-up tool lays it out. MakeSettingsRecord fills in the
 * fields, and SealSettingsRecord must come after every change because its checksum covers bytes
 * 0..2045. ScrambledSettings then turns the record into the image that WriteSettingsFile puts on
 * the disk.
 */
#include "helpers/settings_writer.h"

#include <fstream>
#include <stdexcept>

namespace ravex::test_helpers {

SettingsBytes MakeSettingsRecord(uint16_t contentCheck, uint16_t keepExeHeader,
                                 const std::vector<std::string>& slots) {
  SettingsBytes r{};
  r[0] = 0xAA;
  // Both switches are stored low byte first in bytes 9..12.
  r[9] = static_cast<uint8_t>(contentCheck);
  r[10] = static_cast<uint8_t>(contentCheck >> 8);
  r[11] = static_cast<uint8_t>(keepExeHeader);
  r[12] = static_cast<uint8_t>(keepExeHeader >> 8);
  // Slots start at byte 13, four bytes apart. Extra slots are ignored, and "EXEC" is cut to "EXE".
  for (std::size_t s = 0; s < slots.size() && s < 17; ++s)
    for (std::size_t i = 0; i < slots[s].size() && i < 3; ++i)
      r[13 + 4 * s + i] = static_cast<uint8_t>(slots[s][i]);
  return r;
}

std::vector<std::string> StandardSlots() {
  return {"COM", "EXE", "SYS", "BAT", "XTP", "PRG", "386", "DRV", "DLL", "PGM"};
}

void SealSettingsRecord(SettingsBytes& record) {
  // Word i XOR (1023 - i), added twice with the carry of the first add.
  unsigned sum = 0;
  for (unsigned i = 0; i < 1023; ++i) {
    const unsigned w = record[2 * i] + 256u * record[2 * i + 1];
    // With the marker word of a bare record, i = 0: w = 00AAh, t = 00AAh ^ 3FFh = 355h, and the
    // sum becomes 355h + 355h = 6AAh.
    const unsigned t = w ^ (1023 - i);
    sum += t;
    const unsigned carry = sum >> 16;
    sum = (sum & 0xFFFF) + t + carry;
    sum &= 0xFFFF;
  }
  record[2046] = static_cast<uint8_t>(sum & 0xFF);
  record[2047] = static_cast<uint8_t>(sum >> 8);
}

std::vector<uint8_t> ScrambledSettings(const SettingsBytes& record) {
  std::vector<uint8_t> out(record.begin(), record.end());
  // Only the low byte of 2048 - i counts: byte 0 is XORed with 0, byte 1 with FFh and byte 2047
  // with 1.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] ^= static_cast<uint8_t>(2048 - i);
  return out;
}

std::string SettingsFileHostName() {
  return "R-VXEX-\u2591.\u2591\u2591\u2591";
}

void WriteSettingsFile(const std::filesystem::path& dir, const std::vector<uint8_t>& bytes,
                       const std::string& prefix) {
  // The prefix is joined straight onto the name, with no separator.
  std::ofstream out(dir / (prefix + SettingsFileHostName()), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write the settings file");
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ravex::test_helpers
