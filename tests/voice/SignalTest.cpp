// SignalTest.cpp — slot order, duplicate connections and allocation-free emission.
#include <gtest/gtest.h>

#include <string>

#include "AllocationCounter.h"
#include "DelegateSignal0.h"
#include "DelegateSignal2.h"

namespace {

std::string gCalls;  // every slot appends to it

struct Slot {
  char name;
  void first() { gCalls += name; gCalls += '1'; }
  void second() { gCalls += name; gCalls += '2'; }
  void note(int n, int v) { gCalls += name + std::to_string(n) + ":" + std::to_string(v) + " "; }
};

}  // namespace

// Slots on lower addresses come first, whatever the order of connection.
TEST(Signal, EmitsInAddressOrder) {
  Slot slots[3] = {{'a'}, {'b'}, {'c'}};
  DelegateSignal0 signal;
  signal.connect(&slots[2], &Slot::first);
  signal.connect(&slots[0], &Slot::first);
  signal.connect(&slots[1], &Slot::first);
  gCalls.clear();
  signal.emit();
  EXPECT_EQ(gCalls, "a1b1c1");
}

// Two member functions of one object: an order that does not depend on the order of connection.
TEST(Signal, MemberFunctionOrderIsFixed) {
  Slot slot{'x'};
  DelegateSignal0 one, other;
  one.connect(&slot, &Slot::first);
  one.connect(&slot, &Slot::second);
  other.connect(&slot, &Slot::second);
  other.connect(&slot, &Slot::first);
  gCalls.clear();
  one.emit();
  const std::string firstOrder = gCalls;
  gCalls.clear();
  other.emit();
  EXPECT_EQ(gCalls, firstOrder);
  EXPECT_EQ(firstOrder.size(), 4u);
}

TEST(Signal, ConnectingTwiceChangesNothing) {
  Slot slot{'n'};
  DelegateSignal2 signal;
  signal.connect(&slot, &Slot::note);
  signal.connect(&slot, &Slot::note);
  EXPECT_EQ(signal.slotCount(), 1u);
  gCalls.clear();
  signal.emit(60, 127);
  EXPECT_EQ(gCalls, "n60:127 ");
}

TEST(Signal, EmittingAllocatesNothing) {
  Slot slots[2] = {{'p'}, {'q'}};
  DelegateSignal0 signal0;
  DelegateSignal2 signal2;
  signal0.connect(&slots[0], &Slot::first);
  signal0.connect(&slots[1], &Slot::second);
  signal2.connect(&slots[1], &Slot::note);
  gCalls.reserve(1000);
  gCalls.clear();
  const allocation::Scope scope;
  for (int i = 0; i < 10; ++i) {
    signal0.emit();
    signal2.emit(1, 2);
  }
  EXPECT_EQ(scope.allocations(), 0u);
  EXPECT_EQ(gCalls.substr(0, 10), "p1q2q1:2 p");
}

TEST(Signal, EmptySignalDoesNothing) {
  DelegateSignal2 signal;
  gCalls.clear();
  signal.emit(1, 2);
  EXPECT_TRUE(gCalls.empty());
}
