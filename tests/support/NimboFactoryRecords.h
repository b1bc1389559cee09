// NimboFactoryRecords.h — what a host reads from the VeskNimbo module's factory, the same on every
// platform but for the byte order of the class identifier, which the caller gives.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "Vst3Interfaces.h"

namespace vst3test {

// The factory record and the one class record (PClassInfo2) of the module's factory.
inline void ExpectNimboFactoryRecords(void* factory, const vst3::uint8 (&cidBytes)[16]) {
  using namespace vst3;
  const IPluginFactory3Vtbl& f = Vtbl<IPluginFactory3Vtbl>(factory);
  PFactoryInfo info{};
  ASSERT_EQ(f.getFactoryInfo(factory, &info), kResultOk);
  EXPECT_STREQ(info.vendor, "VeskMusic");
  EXPECT_GT(std::strlen(info.url), 0u);
  EXPECT_GT(std::strlen(info.email), 0u);
  EXPECT_EQ(info.flags, 16);
  ASSERT_EQ(f.countClasses(factory), 1);

  PClassInfo2 c{};
  ASSERT_EQ(f.getClassInfo2(factory, 0, &c), kResultOk);
  EXPECT_EQ(std::memcmp(c.cid.bytes, cidBytes, 16), 0);
  EXPECT_EQ(c.cardinality, 2147483647);
  EXPECT_STREQ(c.category, "Audio Module Class");
  EXPECT_STREQ(c.name, "VeskNimbo");
  EXPECT_EQ(c.classFlags, 2u);
  EXPECT_STREQ(c.subCategories, "Instrument|Synth");
  EXPECT_STREQ(c.vendor, "");
  EXPECT_STREQ(c.version, "3.0.0");
  EXPECT_STREQ(c.sdkVersion, "VST 3.7.4");
}

}  // namespace vst3test
