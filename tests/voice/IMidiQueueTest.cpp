// IMidiQueueTest.cpp — ordering, reclaiming handled room, growth, flushing and running out of memory.
#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "IMidiQueue.h"

namespace {

// Messages told apart by their first data byte.
IMidiMsg message(int offset, int id) {
  return IMidiMsg(offset, 0x90, static_cast<uint8_t>(id & 0x7F), 100);
}

std::vector<std::pair<int, int>> drain(IMidiQueue& queue) {
  std::vector<std::pair<int, int>> out;
  while (!queue.Empty()) {
    out.emplace_back(queue.Peek().mOffset, queue.Peek().mData1);
    queue.Remove();
  }
  return out;
}

}  // namespace

TEST(IMidiQueue, AscendingOffsetsEqualOnesInArrivalOrder) {
  IMidiQueue queue;
  const int offsets[] = {5, 2, 5, -1, 9, 2, 5};
  for (int i = 0; i < 7; ++i) queue.Add(message(offsets[i], i));
  const std::vector<std::pair<int, int>> want{{-1, 3}, {2, 1}, {2, 5}, {5, 0}, {5, 2}, {5, 6}, {9, 4}};
  EXPECT_EQ(drain(queue), want);
}

// A message added after others were handled goes among the pending ones only, even when its
// offset is lower than a handled one's.
TEST(IMidiQueue, AddAfterRemoveStaysBehindTheHandled) {
  IMidiQueue queue;
  queue.Add(message(4, 0));
  queue.Add(message(8, 1));
  queue.Remove();
  queue.Add(message(1, 2));
  const std::vector<std::pair<int, int>> want{{1, 2}, {8, 1}};
  EXPECT_EQ(drain(queue), want);
}

TEST(IMidiQueue, FullBufferReclaimsHandledRoomBeforeGrowing) {
  IMidiQueue queue;
  ASSERT_EQ(queue.GetSize(), 512);
  for (int i = 0; i < 512; ++i) queue.Add(message(i, i));
  for (int i = 0; i < 10; ++i) queue.Remove();
  const allocation::Scope scope;
  queue.Add(message(1000, 1));
  EXPECT_EQ(scope.allocations(), 0u);
  EXPECT_EQ(queue.GetSize(), 512);
  EXPECT_EQ(queue.ToDo(), 503);
  EXPECT_EQ(queue.Peek().mOffset, 10);
}

TEST(IMidiQueue, FullBufferWithNothingHandledGrowsBy512) {
  IMidiQueue queue;
  for (int i = 0; i < 512; ++i) queue.Add(message(i, i));
  queue.Add(message(3, 99));
  EXPECT_EQ(queue.GetSize(), 1024);
  EXPECT_EQ(queue.ToDo(), 513);
  const auto all = drain(queue);
  EXPECT_EQ(all[4], std::make_pair(3, 99 & 0x7F));  // behind the earlier offset-3 message
}

TEST(IMidiQueue, FlushDropsHandledAndShiftsPending) {
  IMidiQueue queue;
  queue.Add(message(3, 0));
  queue.Add(message(70, 1));
  queue.Add(message(130, 2));
  queue.Remove();
  queue.Flush(64);
  const std::vector<std::pair<int, int>> want{{6, 1}, {66, 2}};
  EXPECT_EQ(queue.ToDo(), 2);
  EXPECT_EQ(drain(queue), want);
  queue.Flush(64);
  EXPECT_TRUE(queue.Empty());
}

// Without memory the new message is lost; everything already queued stays and nothing is thrown.
TEST(IMidiQueue, MessageIsLostWhenTheBufferCannotGrow) {
  IMidiQueue queue;
  for (int i = 0; i < 512; ++i) queue.Add(message(i, i));
  {
    const allocation::FailureScope noMemory;
    EXPECT_NO_THROW(queue.Add(message(0, 1)));
  }
  EXPECT_EQ(queue.GetSize(), 512);
  EXPECT_EQ(queue.ToDo(), 512);
  EXPECT_EQ(queue.Peek().mOffset, 0);
  EXPECT_EQ(queue.Peek().mData1, 0);
  queue.Add(message(0, 1));  // memory back: it grows again
  EXPECT_EQ(queue.GetSize(), 1024);
}

TEST(IMidiQueue, ConstructionWithoutMemoryGivesAQueueThatDropsUntilItCanGrow) {
  IMidiQueue* queue = nullptr;
  {
    const allocation::FailureScope noMemory;
    static IMidiQueue starved;  // constructed while allocation fails
    queue = &starved;
    queue->Add(message(0, 1));
    EXPECT_TRUE(queue->Empty());
  }
  queue->Add(message(0, 1));
  EXPECT_EQ(queue->ToDo(), 1);
}

TEST(IMidiQueue, PeekRemoveAndEmptyDoNotAllocate) {
  IMidiQueue queue;
  for (int i = 0; i < 100; ++i) queue.Add(message(i, i));
  const allocation::Scope scope;
  int seen = 0;
  while (!queue.Empty()) {
    seen += queue.Peek().mOffset >= 0;
    queue.Remove();
  }
  queue.Remove();  // on an empty queue: nothing happens
  queue.Flush(100);
  EXPECT_EQ(seen, 100);
  EXPECT_EQ(scope.allocations(), 0u);
}

// Room made ahead keeps the pending messages in order (handled ones are dropped); asking for less
// than there is changes nothing; without memory the buffer stays as it was.
TEST(IMidiQueue, ReserveKeepsThePendingMessages) {
  IMidiQueue queue;
  queue.Add(message(4, 0));
  queue.Add(message(8, 1));
  queue.Add(message(2, 2));
  queue.Remove();  // offset 2 handled
  {
    const allocation::FailureScope noMemory;
    EXPECT_FALSE(queue.Reserve(4096));
  }
  EXPECT_EQ(queue.GetSize(), 512);
  EXPECT_TRUE(queue.Reserve(4096));
  EXPECT_EQ(queue.GetSize(), 4096);
  const allocation::Scope scope;
  EXPECT_TRUE(queue.Reserve(1000));
  EXPECT_EQ(queue.GetSize(), 4096);
  for (int i = 0; i < 4000; ++i) queue.Add(message(9, i));
  EXPECT_EQ(scope.allocations(), 0u);
  const auto all = drain(queue);
  ASSERT_EQ(all.size(), 4002u);
  EXPECT_EQ(all[0], std::make_pair(4, 0));
  EXPECT_EQ(all[1], std::make_pair(8, 1));
  EXPECT_EQ(all[2], std::make_pair(9, 0));
}
