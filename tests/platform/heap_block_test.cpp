// A block owned for one step goes back to the budget once, on whichever way
// the step ends, unless it was handed on.
#include <gtest/gtest.h>

#include <utility>

#include "platform/heap.h"

namespace ravex::platform {
namespace {

TEST(HeapBlock, GoesBackOnceUnlessHandedOn) {
  Heap heap(100);
  void* other = heap.Allocate(10);  // a second release would eat into this
  {
    HeapBlock block(heap, 40);
    ASSERT_TRUE(block);
    HeapBlock moved(std::move(block));
    EXPECT_FALSE(block);
    block.Reset();
    EXPECT_EQ(50u, heap.InUse());
    HeapBlock replaced(heap, 20);
    replaced = std::move(moved);  // gives back the 20 it held
    EXPECT_EQ(50u, heap.InUse());
  }
  EXPECT_EQ(10u, heap.InUse());

  auto* kept = HeapBlock(heap, 30).Take<char>();
  EXPECT_EQ(40u, heap.InUse());
  heap.Release(kept);
  heap.Release(other);
  EXPECT_EQ(0u, heap.InUse());
}

TEST(HeapBlock, IsEmptyWhenTheBudgetRefuses) {
  Heap heap(16);
  HeapBlock block(heap, 17);
  EXPECT_FALSE(block);
  EXPECT_EQ(nullptr, block.As<char>());
  EXPECT_EQ(0u, heap.InUse());
  HeapBlock none;
  none.Reset();
  EXPECT_EQ(nullptr, none.Take<char>());
}

}  // namespace
}  // namespace ravex::platform
