// The capture of restoration information written the plainest way, over the
// file's bytes in memory: every sample of every gap is looked at one by one,
// all 45 pairs counted, every sum taken word by word.  Tests and the fuzzer
// hold the real capture against it field by field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ravex::reference {

// Start is where the covered range begins, and End is Start + span. For example, an anchor at 97
// with lead 65 and span 968 covers [32, 1000).
struct Block {
  int32_t dataLength = 0;
  int32_t fileOffset = 0;
  int32_t lead = 0;
  int32_t span = 0;
  std::vector<uint8_t> data;
  int32_t Start() const { return fileOffset - lead; }
  int32_t End() const { return Start() + span; }
};

struct Capture {
  bool record = false;
  int message = 0;  // the one message shown, 0 for none
  int32_t length = 0;
  uint32_t whole = 0;
  uint16_t word = 0;
  uint16_t indexed = 0;
  std::vector<Block> blocks;
};

// A little-endian 16-bit word, or 0 when its second byte lies past the end.
inline uint32_t Word(const std::vector<uint8_t>& f, std::size_t at) {
  return at + 1 < f.size() ? f[at] | f[at + 1] << 8 : 0;
}

// An odd last byte counts as a word's low byte. indexed XORs each word with its word index, and
// whole adds zero-padded little-endian 32-bit words. All three sums wrap at their width.
inline void Sums(const std::vector<uint8_t>& f, Capture& c) {
  for (std::size_t i = 0; i < f.size(); i += 2) {
    const uint16_t w = static_cast<uint16_t>(f[i] | (i + 1 < f.size() ? f[i + 1] << 8 : 0));
    c.word = static_cast<uint16_t>(c.word + w);
    c.indexed = static_cast<uint16_t>(c.indexed + (w ^ static_cast<uint16_t>(i / 2)));
  }
  for (std::size_t i = 0; i < f.size(); i += 4) {
    uint32_t d = 0;
    for (std::size_t j = 0; j < 4; ++j)
      if (i + j < f.size()) d |= uint32_t{f[i + j]} << (8 * j);
    c.whole += d;
  }
}

// The sample counts as uniform above 5 equal pairs. Four equal bytes give 6 pairs and count; 3 + 1
// + 1 gives 5 and does not.
inline bool Uniform(const uint8_t* s) {
  int equal = 0;
  for (int a = 0; a < 10; ++a)
    for (int b = a + 1; b < 10; ++b) equal += s[a] == s[b];
  return equal > 5;
}

// The anchor of [s, e) by the sample rule, or -1.
inline int64_t AnchorOf(const std::vector<uint8_t>& f, int64_t s, int64_t e) {
  // Samples start at s and step by 5, and each must lie wholly inside [s, e). The first sample
  // that is not uniform is the anchor.
  for (int64_t h = s; h + 10 <= e; h += 5)
    if (!Uniform(f.data() + h)) return h;
  return -1;
}

inline Block Verbatim(const std::vector<uint8_t>& f, int32_t offset, int32_t length) {
  Block b{length, offset, 0, length, {}};
  b.data.assign(f.begin() + offset, f.begin() + offset + length);
  return b;
}

inline Capture CaptureOf(const std::vector<uint8_t>& f, bool batch, bool keepExeHeader) {
  Capture c;
  const auto L = static_cast<int32_t>(f.size());
  c.length = L;
  if (L == 0) {
    c.message = 200;
    return c;
  }
  // An over-long batch file is refused without a record and without a message.
  if (batch && L > 10240) return c;
  Sums(f, c);
  // Batch files, and files of 32 bytes or less, are kept whole as one block with no entry
  // analysis.
  if (batch || L <= 32) {
    c.blocks.push_back(Verbatim(f, 0, batch ? L : std::min(L, 32)));
    c.record = true;
    return c;
  }
  int32_t entry = 0, imageEnd = L, headerSize = 0;
  const bool mz = f[0] == 'M' && f[1] == 'Z';
  if (mz) {
    headerSize = static_cast<int32_t>(Word(f, 8) * 16);
    // The entry is CS * 16 + IP wrapped at 1 MB, plus the header size. For example, CS 0, IP 0x100
    // and 2 paragraphs give 256 + 32 = 288.
    entry = static_cast<int32_t>(((Word(f, 22) * 16 + Word(f, 20)) % 0x100000) + Word(f, 8) * 16);
    imageEnd = std::min(static_cast<int32_t>(Word(f, 4) * 512), L);
  } else if (f[0] == 0xE9) {
    // A near jump's target is its offset word plus the 3 instruction bytes: 0xE9 0xFD 0x01 gives
    // 0x1FD + 3 = 512.
    entry = static_cast<int32_t>(Word(f, 1) + 3);
  }
  // The entry may be the last byte of the image, but nothing beyond it.
  if (entry > imageEnd - 1) {
    c.message = 201;
    return c;
  }
  std::vector<Block> b;
  b.push_back({32, 0, 0, 32, {}});
  const int32_t entryLength = std::min(20, L - entry);
  b.push_back({entryLength, entry, 0, entryLength, {}});
  // The header block starts after the 32-byte head and holds at most 32703 bytes, so head and
  // header together end by 32735.
  if (keepExeHeader && mz && headerSize > 32) {
    const int32_t n = std::min(headerSize - 32, 32703);
    b.push_back({n, 32, 0, n, {}});
  }
  auto byStart = [](const Block& x, const Block& y) { return x.Start() < y.Start(); };
  std::stable_sort(b.begin(), b.end(), byStart);
  // Neighbours merge while their gap is under 30 bytes and the merged data stays under 32767. i
  // advances only when no merge happens, so a merged block is tried against the next one. For
  // example, head [0, 32) and entry [50, 70) have a gap of 18 and become [0, 70).
  for (std::size_t i = 0; i + 1 < b.size();) {
    const int32_t gap = b[i + 1].Start() - b[i].End();
    const int32_t merged =
        std::max(b[i].fileOffset + b[i].dataLength, b[i + 1].fileOffset + b[i + 1].dataLength) -
        b[i].fileOffset;
    if (gap >= 30 || merged >= 32767) {
      ++i;
      continue;
    }
    b[i].span = std::max(b[i].End(), b[i + 1].End()) - b[i].Start();
    b[i].dataLength = merged;
    b.erase(b.begin() + static_cast<long>(i) + 1);
  }
  // n is fixed before the loop, so gap blocks pushed inside it are not visited as blocks.
  const std::size_t n = b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t s = b[i].End();
    const int32_t e = i + 1 < n ? b[i + 1].Start() : L;
    // Blocks that still overlap after merging refuse the whole record.
    if (e < s) {
      c.message = 203;
      return c;
    }
    if (e == s) continue;
    // Gaps of 10 bytes or less are held verbatim instead of being sampled.
    if (e - s <= 10) {
      b.push_back({e - s, s, 0, e - s, {}});
      continue;
    }
    const int64_t h = AnchorOf(f, s, e);
    // A gap with no non-uniform sample gets no block and stays uncovered.
    if (h < 0) continue;
    // The anchor keeps 10 bytes at h. Its lead and span place it within the whole gap [s, e).
    Block anchor{10, static_cast<int32_t>(h), static_cast<int32_t>(h - s), e - s, {}};
    anchor.data.assign(f.begin() + h, f.begin() + h + 10);
    b.push_back(anchor);
  }
  // Sorting again puts gap and anchor blocks in file order. Every block without bytes yet is then
  // filled from the file.
  std::stable_sort(b.begin(), b.end(), byStart);
  for (Block& x : b)
    if (x.data.empty()) x = Verbatim(f, x.fileOffset, x.dataLength);
  c.blocks = b;
  c.record = true;
  return c;
}

}  // namespace ravex::reference
