/*
 * Hands out blocks from the host allocator while counting each against an optional byte budget.
 * Allocate charges before it calls malloc and stores the size in a header, so Release can give
 * back exactly that much; Charge and Uncharge also count memory held elsewhere.
 */
#include "platform/heap.h"

#include <cstdlib>
#include <cstring>

namespace ravex::platform {

namespace {
// Each block carries its size in front so that Release can give the budget back.
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

void* Heap::Allocate(uint32_t size) {
  // Charging first means a refused budget never reaches malloc; a failed malloc gives the charge
  // back, so used_ keeps matching what is held.
  if (!Charge(size)) return nullptr;
  auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + size));
  if (!raw) {
    Uncharge(size);
    return nullptr;
  }
  std::memcpy(raw, &size, sizeof size);
  return raw + kHeader;
}

void Heap::Release(void* block) {
  if (!block) return;
  auto* raw = static_cast<unsigned char*>(block) - kHeader;
  uint32_t size = 0;
  std::memcpy(&size, raw, sizeof size);
  Uncharge(size);
  std::free(raw);
}

bool Heap::Charge(uint64_t size) {
  // Written as size > limit - used so a huge size cannot overflow the sum; with limit 100 and used
  // 90, a size of 20 is refused.
  if (limit_ && (used_ > *limit_ || size > *limit_ - used_)) return false;
  used_ += size;
  return true;
}

void Heap::Uncharge(uint64_t size) {
  used_ = size > used_ ? 0 : used_ - size;
}

uint32_t Heap::FreeBytes() const {
  if (!limit_) return kUnlimited;
  const uint64_t left = used_ >= *limit_ ? 0 : *limit_ - used_;
  // A limited heap with 4 GiB or more left answers kUnlimited - 1, so it never reads as having no
  // budget.
  return left >= kUnlimited ? kUnlimited - 1 : static_cast<uint32_t>(left);
}

}  // namespace ravex::platform
