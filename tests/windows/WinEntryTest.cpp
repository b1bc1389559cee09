// WinEntryTest.cpp — the Windows module's entry code and lock, linked into a test program that
// carries the module's assets as its own resources: the instance handle recorded when the module
// is attached reaches the framework on the first InitDll, and the framework finds the assets
// through it; MakePlug's lock is a critical section that the owning thread may enter again; the
// module's configuration record carries no bundle identifier.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "IGraphicsWinResources.h"
#include "IPlugBase.h"
#include "IPlugPlatform.h"
#include "WDL_Mutex.h"

extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved);
extern "C" bool InitDll();
extern "C" bool ExitDll();

namespace {

TEST(WinEntry, TheFirstInitDllHandsTheAttachedModuleToTheFramework) {
  void* self = GetModuleHandleW(nullptr);
  EXPECT_EQ(gHINSTANCE, nullptr);
  ASSERT_EQ(DllMain(self, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(gHINSTANCE, nullptr);  // recorded by the entry code, not handed over yet
  DllMain(reinterpret_cast<void*>(0x1000), DLL_THREAD_ATTACH, nullptr);  // a thread attaching records nothing

  ASSERT_TRUE(InitDll());
  EXPECT_EQ(gHINSTANCE, self);
  WinResource found;
  ASSERT_TRUE(FindWinBitmapResource(gHINSTANCE, "bg.png", 1, found));
  EXPECT_EQ(found.name, "BG@2X.PNG");

  EXPECT_TRUE(InitDll());  // a second entry changes nothing
  EXPECT_EQ(gHINSTANCE, self);
  EXPECT_TRUE(ExitDll());
  EXPECT_TRUE(ExitDll());
  EXPECT_FALSE(ExitDll());
}

TEST(WinEntry, MakePlugBuildsInstancesFromManyThreads) {
  std::atomic<int> made{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&made] {
      for (int i = 0; i < 4; ++i) {
        std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo{}));
        if (plug != nullptr && plug->NParams() == 7) ++made;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(made.load(), 32);
}

// Linked as the module is: the Windows VST 3 record has an empty bundle identifier (the Linux and
// macOS modules' records carry one).
TEST(WinEntry, TheRecordCarriesNoBundleIdentifier) {
  std::unique_ptr<IPlug> plug(MakePlug(InstanceInfo{}));
  ASSERT_NE(plug, nullptr);
  EXPECT_STREQ(plug->GetConfig().bundleID, "");
  EXPECT_STREQ(plug->GetConfig().pluginName, "VeskNimbo");
}

TEST(WdlMutex, IsRecursiveForItsOwnerAndExcludesOtherThreads) {
  WDL_Mutex mutex;
  mutex.Enter();
  mutex.Enter();  // the owner enters again without blocking itself
  std::atomic<bool> entered{false};
  std::thread other([&] {
    WDL_MutexLock lock(&mutex);
    entered = true;
  });
  Sleep(50);
  EXPECT_FALSE(entered.load());  // still held once
  mutex.Leave();
  Sleep(50);
  EXPECT_FALSE(entered.load());  // still held: entered twice, left once
  mutex.Leave();
  other.join();
  EXPECT_TRUE(entered.load());
}

}  // namespace
