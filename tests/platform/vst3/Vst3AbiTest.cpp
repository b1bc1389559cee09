// Vst3AbiTest.cpp — identifier bytes under both byte orders and the platform's result codes.
#include <cstring>

#include <gtest/gtest.h>

#include "PluginFactory.h"

namespace {

using namespace vst3;

std::string Hex(const TUID& id) {
  std::string text;
  char byte[4];
  for (uint8 b : id.bytes) {
    std::snprintf(byte, sizeof(byte), "%02X ", b);
    text += byte;
  }
  text.pop_back();
  return text;
}

// The class identifier words of VeskNimbo ('VesK' = 0x5665734B, 'Nm4x' = 0x4E6D3478) and the
// FUnknown identifier, each under the non-COM order (every word big-endian) and the GUID order
// (word 1 little-endian, word 2 as two little-endian halves, words 3 and 4 big-endian).
struct ByteOrderCase {
  uint32 words[4];
  ByteOrder order;
  const char* bytes;
};
const ByteOrderCase kByteOrderCases[] = {
  {{0xF2AEE70D, 0x00DE4F4E, 0x5665734B, 0x4E6D3478}, ByteOrder::kNonCom,
   "F2 AE E7 0D 00 DE 4F 4E 56 65 73 4B 4E 6D 34 78"},
  {{0xF2AEE70D, 0x00DE4F4E, 0x5665734B, 0x4E6D3478}, ByteOrder::kCom,
   "0D E7 AE F2 DE 00 4E 4F 56 65 73 4B 4E 6D 34 78"},
  {{0x00000000, 0x00000000, 0xC0000000, 0x00000046}, ByteOrder::kNonCom,
   "00 00 00 00 00 00 00 00 C0 00 00 00 00 00 00 46"},
  {{0x00000000, 0x00000000, 0xC0000000, 0x00000046}, ByteOrder::kCom,
   "00 00 00 00 00 00 00 00 C0 00 00 00 00 00 00 46"},
  // Asymmetric halves of word 2 tell "high half first" from "low half first".
  {{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10}, ByteOrder::kCom,
   "04 03 02 01 06 05 08 07 09 0A 0B 0C 0D 0E 0F 10"},
};

TEST(Vst3Abi, ClassIdentifierBytesInBothOrders) {
  for (const ByteOrderCase& c : kByteOrderCases) {
    SCOPED_TRACE(c.bytes);
    const FUID fuid(c.words[0], c.words[1], c.words[2], c.words[3]);
    EXPECT_EQ(Hex(fuid.ToTUID(c.order)), c.bytes);
    EXPECT_EQ(fuid.getLong1(), c.words[0]);
    EXPECT_EQ(fuid.getLong4(), c.words[3]);
  }
}

TEST(Vst3Abi, LinuxUsesTheNonComOrderAndSmallResultCodes) {
  EXPECT_EQ(kPlatformByteOrder, ByteOrder::kNonCom);
  EXPECT_EQ(Hex(kIComponentIID), "E8 31 FF 31 F2 D5 43 01 92 8E BB EE 25 69 78 02");
  EXPECT_EQ(Hex(kIPluginFactory3IID), "45 55 A2 AB C1 23 4E 57 9B 12 29 10 36 87 89 31");
  EXPECT_EQ(kResultOk, 0);
  EXPECT_EQ(kResultTrue, kResultOk);
  EXPECT_EQ(kResultFalse, 1);
  EXPECT_EQ(kNoInterface, -1);
  EXPECT_EQ(kInvalidArgument, 2);
  EXPECT_EQ(kNotImplemented, 3);
  EXPECT_EQ(kNotInitialized, 5);
}

}  // namespace
