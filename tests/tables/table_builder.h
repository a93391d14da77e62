// Table files built byte by byte from the written format, independently of
// the program's own writer, so that tests can compare the two and make every
// kind of damage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/runtime.h"
#include "tables/restore_info.h"

namespace ravex::tables::testing {

using Bytes = std::vector<uint8_t>;

inline constexpr std::string_view kText01{"Ravex extension. Table version 01\r\n\0", 36};
inline constexpr std::string_view kText02{"Ravex extension. Table version 02\r\n\0", 36};

struct TestBlock {
  Bytes data;
  int32_t fileOffset = 0;
  int32_t lead = 0;
  int32_t span = 0;
  friend bool operator==(const TestBlock&, const TestBlock&) = default;
};

struct TestRecord {
  std::string name;
  int32_t fileLength = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t wholeSum = 0;
  uint16_t wordSum = 0;
  uint16_t indexedSum = 0;
  std::vector<TestBlock> blocks;
  friend bool operator==(const TestRecord&, const TestRecord&) = default;
};

void Put16(Bytes& out, uint16_t v);
void Put32(Bytes& out, uint32_t v);
void Append(Bytes& out, const Bytes& more);
void Append(Bytes& out, std::string_view more);

// Sum of (byte XOR position) over one checksum unit.
uint16_t UnitSum(const Bytes& unit);
// The unit followed by its checksum word.
Bytes WithChecksum(Bytes unit);

// The 44-byte header unit with any 36-byte text.
Bytes HeaderUnit(std::string_view text, uint16_t state = 0x1234, uint32_t time = 0x89ABCDEF);
// The coding-mode word with its checksum.
Bytes CodingUnit(uint16_t mode);
// A record's bytes before its checksum, fields exactly as given.
Bytes RecordBody(const TestRecord& r);
// A whole record with its checksum.
Bytes RecordUnit(const TestRecord& r);
Bytes EndMarker();

// The stored form of a logical stream in packed coding, and back.
Bytes Pack(const Bytes& logical);
Bytes Unpack(const Bytes& stored);
// Only the keying layer (XOR with the rolling key), which is its own inverse.
Bytes Key(const Bytes& bytes);

// Whole table files: version 02 with coding 0 or 1, or version 01.
Bytes TableFile02(const std::vector<TestRecord>& records, uint16_t coding);
Bytes TableFile01(const std::vector<TestRecord>& records);

// Conversions to and from the program's records.
RestoreInfoPtr MakeRestoreInfo(support::Runtime& rt, const TestRecord& r);
TestRecord FromRestoreInfo(const RestoreInfo& info);

// A record with a name, n blocks and deterministic contents.
TestRecord SampleRecord(const std::string& name, int blocks, int dataLength, uint32_t seed);

}  // namespace ravex::tables::testing
