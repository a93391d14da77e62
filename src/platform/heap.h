// The one heap of the program.  Everything the program counts as heap memory
// (records, items, list nodes, buffers, window save areas, cursor records)
// is taken here, so that a budget can make memory run out exactly where DOS
// would have run out of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ravex::platform {

class Heap {
 public:
  static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

  explicit Heap(std::optional<uint64_t> limit = std::nullopt) { SetLimit(limit); }
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // A block of size bytes, or null when the budget cannot give it.
  void* Allocate(uint32_t size);
  // Gives back a block from Allocate; null does nothing.
  void Release(void* block);

  // For memory held in host containers: count size bytes against the budget.
  bool Charge(uint64_t size);
  void Uncharge(uint64_t size);

  // Bytes still free; kUnlimited without a budget.
  uint32_t FreeBytes() const;
  uint64_t InUse() const { return used_; }
  bool Limited() const { return limit_.has_value(); }
  void SetLimit(std::optional<uint64_t> limit) { limit_ = limit; }

 private:
  std::optional<uint64_t> limit_;
  uint64_t used_ = 0;
};

// Owns a Heap charge for the lifetime of an object.
class HeapCharge {
 public:
  HeapCharge() = default;
  HeapCharge(Heap& heap, uint64_t size) : heap_(&heap), size_(size) {}
  HeapCharge(HeapCharge&& o) noexcept : heap_(o.heap_), size_(o.size_) { o.heap_ = nullptr; }
  HeapCharge& operator=(HeapCharge&& o) noexcept {
    if (this != &o) {
      Reset();
      heap_ = o.heap_;
      size_ = o.size_;
      o.heap_ = nullptr;
    }
    return *this;
  }
  ~HeapCharge() { Reset(); }
  // Takes the charge; false (and nothing held) when the budget refuses.
  static bool Take(Heap& heap, uint64_t size, HeapCharge& out) {
    if (!heap.Charge(size)) return false;
    out = HeapCharge(heap, size);
    return true;
  }
  void Reset() {
    if (heap_) heap_->Uncharge(size_);
    heap_ = nullptr;
  }

 private:
  Heap* heap_ = nullptr;
  uint64_t size_ = 0;
};

// Owns one block from Allocate until it is released or handed on, so that a
// buffer taken for the length of one step goes back on every way out of it.
// Where the moment of release shows (a message that takes memory follows),
// the holder calls Reset before it.
class HeapBlock {
 public:
  HeapBlock() = default;
  // Allocates size bytes; empty when the budget cannot give them.
  HeapBlock(Heap& heap, uint32_t size) : heap_(&heap), block_(heap.Allocate(size)) {}
  HeapBlock(HeapBlock&& o) noexcept : heap_(o.heap_), block_(o.block_) { o.block_ = nullptr; }
  HeapBlock& operator=(HeapBlock&& o) noexcept {
    if (this != &o) {
      Reset();
      heap_ = o.heap_;
      block_ = o.block_;
      o.block_ = nullptr;
    }
    return *this;
  }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  ~HeapBlock() { Reset(); }

  template <typename T>
  T* As() const {
    return static_cast<T*>(block_);
  }
  explicit operator bool() const { return block_ != nullptr; }
  // Hands the block on to a holder that releases it itself.
  template <typename T>
  T* Take() {
    T* block = As<T>();
    block_ = nullptr;
    return block;
  }
  void Reset() {
    if (block_) heap_->Release(block_);
    block_ = nullptr;
  }

 private:
  Heap* heap_ = nullptr;
  void* block_ = nullptr;
};

}  // namespace ravex::platform
