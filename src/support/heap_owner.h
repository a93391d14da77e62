// The one holder of a record the program keeps on its heap and gives back
// with a release function of its own (a RestoreInfo, a TransferItem).  The
// record goes back when its owner is reset or ends, so an early return
// cannot leave it behind; where the moment of release shows (a message that
// takes memory may follow), the holder calls Reset before it.  The runtime
// travels with the record, so an owner can be kept where no runtime is at
// hand (a merge state, a list).
#pragma once

#include <cstddef>
#include <utility>

#include "support/runtime.h"

namespace ravex::support {

template <typename T, void (*Release)(Runtime&, T*)>
class HeapOwner {
 public:
  HeapOwner() = default;
  HeapOwner(Runtime& rt, T* record) : rt_(&rt), record_(record) {}
  HeapOwner(HeapOwner&& o) noexcept : rt_(o.rt_), record_(std::exchange(o.record_, nullptr)) {}
  HeapOwner& operator=(HeapOwner&& o) noexcept {
    if (this != &o) {
      Reset();
      rt_ = o.rt_;
      record_ = std::exchange(o.record_, nullptr);
    }
    return *this;
  }
  HeapOwner(const HeapOwner&) = delete;
  HeapOwner& operator=(const HeapOwner&) = delete;
  ~HeapOwner() { Reset(); }

  T* Get() const { return record_; }
  T& operator*() const { return *record_; }
  T* operator->() const { return record_; }
  explicit operator bool() const { return record_ != nullptr; }
  friend bool operator==(const HeapOwner& p, std::nullptr_t) { return !p; }

  void Reset() {
    if (record_) Release(*rt_, std::exchange(record_, nullptr));
  }

 private:
  Runtime* rt_ = nullptr;
  T* record_ = nullptr;
};

}  // namespace ravex::support
