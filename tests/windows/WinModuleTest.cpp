// WinModuleTest.cpp — the Windows VeskNimbo.vst3 as a Windows host sees it, run under Wine: the
// DLL's exports and imports, the factory and class records in the COM layout, result codes,
// entry counting, instances and their render, and the assets packed in the DLL as resources.
//
//   vesk_win_module_tests.exe --bundle=<VeskNimbo.vst3> [--render-out=<file>] [gtest options]
// --render-out keeps the demo's render for the Linux side to compare with its own module.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "DemoRender.h"
#include "IGraphicsWinResources.h"
#include "NimboFactoryRecords.h"
#include "Vst3Host.h"

namespace {

using namespace vst3;

// Filled in by main from --bundle before any test runs; every test loads the plug-in through it.
std::string gBundle;
// Empty unless --render-out is given, in which case the demo render test writes its samples there.
std::string gRenderOut;

// Resolves the bundle path to the DLL inside it; the Library class and the test messages both use
// this path.
std::string DllPath() { return vst3::host::PluginModule::BinaryPath(gBundle); }

// The DLL loaded with LoadLibrary for the length of one test.
class Library {
public:
  // LoadLibraryA returns null on failure, so each test checks Handle() before reading the module's
  // headers.
  Library() : mHandle(LoadLibraryA(DllPath().c_str())) {}
  ~Library() {
    if (mHandle != nullptr) FreeLibrary(mHandle);
  }
  // Copying is deleted so that each successful load is matched by exactly one FreeLibrary.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  HMODULE Handle() const { return mHandle; }
  template <typename F>
  F Get(const char* name) const {
    // GetProcAddress gives a generic function pointer; casting through void* turns it into the
    // caller's signature F. A missing export comes back as null, which the tests check before
    // calling.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(mHandle, name)));
  }

private:
  HMODULE mHandle;
};

// The PE headers of a loaded module.
const IMAGE_NT_HEADERS64* NtHeaders(HMODULE module) {
  // A loaded module's handle is its base address, so the headers and every RVA can be read
  // straight from mapped memory.
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  // The DOS header's e_lfanew is the offset of the NT headers. They are read in the 64-bit layout,
  // which matches the AMD64 check in the export test.
  return reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
}

template <typename T>
const T* AtRva(HMODULE module, DWORD rva) {
  // An RVA is an offset from the image base, so adding it to the handle gives the address of the
  // data in memory.
  return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(module) + rva);
}

std::set<std::string> ExportNames(HMODULE module) {
  std::set<std::string> names;
  const IMAGE_DATA_DIRECTORY& dir = NtHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A zero export directory means the module exports nothing, and the result is an empty set.
  if (dir.VirtualAddress == 0) return names;
  const auto* exports = AtRva<IMAGE_EXPORT_DIRECTORY>(module, dir.VirtualAddress);
  const auto* nameRvas = AtRva<DWORD>(module, exports->AddressOfNames);
  // Only exports that have a name are collected, so an export by ordinal alone would not show up
  // in the set.
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.insert(AtRva<char>(module, nameRvas[i]));
  return names;
}

std::vector<std::string> ImportedLibraries(HMODULE module) {
  std::vector<std::string> names;
  const IMAGE_DATA_DIRECTORY& dir = NtHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return names;
  // The import descriptor table has no count of its own; it ends at the first entry whose Name is
  // zero.
  for (const auto* entry = AtRva<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); entry->Name != 0; ++entry)
    names.push_back(AtRva<char>(module, entry->Name));
  return names;
}

std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127. Import names are
  // lowered because the PE file can spell them in any case.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Views the factory's vtable in the IPluginFactory3 layout, which offers the class-info and
// createInstance calls the tests use.
const IPluginFactory3Vtbl& F(void* factory) { return Vtbl<IPluginFactory3Vtbl>(factory); }
// Returns the reference count left after the release, so a result of 0 means the caller held the
// last reference.
uint32 Release(void* unknown) { return Vtbl<FUnknownVtbl>(unknown).release(unknown); }

// The class identifier 0xF2AEE70D 0x00DE4F4E 'VesK' 'Nm4x' in the GUID layout.
constexpr uint8 kNimboCidBytes[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                      'V',  'e',  's',  'K',  'N',  'm',  '4',  'x'};
// IComponent (E831FF31 F2D54301 928EBBEE 25697802), written out by hand in both layouts.
constexpr uint8 kIComponentGuid[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                       0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
// Used only to show that the factory refuses an interface identifier given in this byte order.
constexpr uint8 kIComponentNonCom[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                         0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};

// Any export beyond these three names makes the set comparison fail.
TEST(WinModule, ExportsOnlyTheThreeEntryPoints) {
  Library dll;
  ASSERT_NE(dll.Handle(), nullptr) << DllPath() << ": error " << GetLastError();
  EXPECT_EQ(ExportNames(dll.Handle()), (std::set<std::string>{"ExitDll", "GetPluginFactory", "InitDll"}));
  EXPECT_EQ(NtHeaders(dll.Handle())->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_NE(NtHeaders(dll.Handle())->FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
}

// Each import must be one of the listed system DLLs or an api-ms-win- API set. The prefix test
// rfind(..., 0) == 0 matches at the start only.
TEST(WinModule, NeedsNoLibraryBesideIt) {
  // Only libraries every Windows has: the MinGW runtime (libstdc++, libgcc, winpthread) is inside.
  // The editor draws with GDI and GDI+ and opens links through the shell.
  const std::set<std::string> system{"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll",
                                     "gdi32.dll",    "gdiplus.dll", "shell32.dll"};
  Library dll;
  ASSERT_NE(dll.Handle(), nullptr);
  const std::vector<std::string> imports = ImportedLibraries(dll.Handle());
  // An empty list would mean the import directory was not found at all, which would make the loop
  // below pass without checking anything.
  EXPECT_FALSE(imports.empty());
  for (const std::string& name : imports) {
    const std::string lower = Lower(name);
    EXPECT_TRUE(system.count(lower) == 1 || lower.rfind("api-ms-win-", 0) == 0) << "imports " << name;
  }
}

TEST(WinModule, ReportsTheFactoryAndClassRecordsInTheGuidLayout) {
  Library dll;
  auto init = dll.Get<bool (*)()>("InitDll");
  auto exit = dll.Get<bool (*)()>("ExitDll");
  auto getFactory = dll.Get<void* (*)()>("GetPluginFactory");
  // All three entry points are checked before any is called, so a missing export fails here rather
  // than crashing on a null call.
  ASSERT_TRUE(init != nullptr && exit != nullptr && getFactory != nullptr);
  ASSERT_TRUE(init());
  void* factory = getFactory();
  ASSERT_NE(factory, nullptr);

  // The shared helper checks the factory and class records against the class identifier in the
  // GUID layout.
  ASSERT_NO_FATAL_FAILURE(vst3test::ExpectNimboFactoryRecords(factory, kNimboCidBytes));

  PClassInfoW w{};
  ASSERT_EQ(F(factory).getClassInfoUnicode(factory, 0, &w), kResultOk);
  EXPECT_EQ(std::memcmp(w.cid.bytes, kNimboCidBytes, 16), 0);
  EXPECT_EQ(ToUtf8(w.name, 64), "VeskNimbo");

  // The same factory for a second caller, one reference each.
  void* again = getFactory();
  // A second GetPluginFactory call returns the same object and adds a reference. After both
  // releases the count must reach 0, and only then does the module's exit run.
  EXPECT_EQ(again, factory);
  Release(again);
  EXPECT_EQ(Release(factory), 0u);
  EXPECT_TRUE(exit());
}

TEST(WinModule, SpeaksComResultCodesAndGuidIdentifiers) {
  Library dll;
  ASSERT_TRUE(dll.Get<bool (*)()>("InitDll")());
  void* factory = dll.Get<void* (*)()>("GetPluginFactory")();
  ASSERT_NE(factory, nullptr);
  // createInstance takes identifiers as char pointers, so the class identifier's bytes are passed
  // as they are.
  const char* cid = reinterpret_cast<const char*>(kNimboCidBytes);

  PClassInfo c{};
  // The factory has one class, so index 7 is out of range and must be refused with an
  // invalid-argument code.
  EXPECT_EQ(F(factory).getClassInfo(factory, 7, &c), static_cast<tresult>(0x80070057u));  // E_INVALIDARG

  // The out-pointer starts as a non-null value, so the test can see that the call writes to it.
  void* obj = reinterpret_cast<void*>(1);
  ASSERT_EQ(F(factory).createInstance(factory, cid, reinterpret_cast<const char*>(kIComponentGuid), &obj), kResultOk);
  ASSERT_NE(obj, nullptr);
  const TUID unknownIid = MakeTUID(0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978, ByteOrder::kCom);
  void* none = reinterpret_cast<void*>(1);
  // An interface the object does not have must give a failure code, and the out-pointer must be
  // reset to null.
  EXPECT_EQ(Vtbl<FUnknownVtbl>(obj).queryInterface(obj, unknownIid.bytes, &none), static_cast<tresult>(0x80004002u));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(Release(obj), 0u);

  // The same identifiers in the byte order of Linux and macOS name nothing here.
  obj = reinterpret_cast<void*>(1);
  // The IComponent identifier in the other byte order must be refused, and the refusal must also
  // clear obj.
  EXPECT_NE(F(factory).createInstance(factory, cid, reinterpret_cast<const char*>(kIComponentNonCom), &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  // The class identifier built in the non-COM byte order is expected to name no class on Windows.
  const TUID nonComCid = MakeTUID(0xF2AEE70D, 0x00DE4F4E, 0x5665734B, 0x4E6D3478, ByteOrder::kNonCom);
  obj = reinterpret_cast<void*>(1);
  EXPECT_NE(F(factory).createInstance(factory, reinterpret_cast<const char*>(nonComCid.bytes),
                                      reinterpret_cast<const char*>(kIComponentGuid), &obj),
            kResultOk);
  EXPECT_EQ(obj, nullptr);

  // Releases the reference from GetPluginFactory before ExitDll balances the InitDll at the start
  // of the test.
  Release(factory);
  EXPECT_TRUE(dll.Get<bool (*)()>("ExitDll")());
}

// The editor itself is checked with a display (vesk_win_editor_tests); here only that there is one.
TEST(WinModule, HasAnEditorViewForAnHWND) {
  std::string error;
  // PluginModule and Vst3Instance act as the host: they load the bundle and build a component
  // together with its controller.
  auto module = vst3::host::PluginModule::Load(gBundle, error);
  ASSERT_NE(module, nullptr) << error;
  auto instance = vst3::host::Vst3Instance::Create(*module, module->FindAudioModuleClass(), error);
  ASSERT_NE(instance, nullptr) << error;
  void* controller = instance->Controller();
  ASSERT_NE(controller, nullptr);
  void* view = Vtbl<IEditControllerVtbl>(controller).createView(controller, "editor");
  ASSERT_NE(view, nullptr);
  // Only support for the HWND platform type is checked; no view is attached to a window here.
  EXPECT_EQ(Vtbl<IPlugViewVtbl>(view).isPlatformTypeSupported(view, "HWND"), kResultTrue);
  // The view returned by createView is held by the test alone, so its release must bring the count
  // to 0.
  EXPECT_EQ(Release(view), 0u);
}

TEST(WinModule, CarriesItsStateFromOneInstanceToAnother) {
  std::string error;
  auto module = vst3::host::PluginModule::Load(gBundle, error);
  ASSERT_NE(module, nullptr) << error;
  auto first = vst3::host::Vst3Instance::Create(*module, module->FindAudioModuleClass(), error);
  auto second = vst3::host::Vst3Instance::Create(*module, module->FindAudioModuleClass(), error);
  ASSERT_TRUE(first != nullptr && second != nullptr) << error;
  // Set up for 48000 Hz, 256-sample blocks and 32-bit samples. The second instance is left without
  // setup and is used only for state.
  ASSERT_EQ(first->Setup(48000.0, 256, kSample32), kResultOk);
  const ParamID cutoff = first->FindParameter("Cutoff");
  ASSERT_NE(cutoff, kNoParamId);
  // A change to 0.25 at sample offset 0 takes effect in the next processed block, so the first
  // instance's state moves away from the default.
  first->Changes().AddChange(cutoff, 0, 0.25);
  ASSERT_EQ(first->ProcessBlock(256), kResultOk);

  std::vector<uint8_t> state, copy, fresh;
  ASSERT_EQ(second->GetState(fresh), kResultOk);
  ASSERT_EQ(first->GetState(state), kResultOk);
  // State taken from the second instance before it receives anything serves as the default to
  // compare with.
  EXPECT_NE(state, fresh);
  ASSERT_EQ(second->SetState(state), kResultOk);
  ASSERT_EQ(second->GetState(copy), kResultOk);
  // After a set and a get, the copy must match the first instance's state byte for byte.
  EXPECT_EQ(copy, state);
  // A cut-off state changes nothing.
  EXPECT_NE(second->SetState(std::vector<uint8_t>(fresh.begin(), fresh.begin() + 10)), kResultOk);
  ASSERT_EQ(second->GetState(copy), kResultOk);
  // Only the first 10 bytes of the default state are offered; the set must fail and leave the
  // state it had before.
  EXPECT_EQ(copy, state);
}

TEST(WinModule, CountsEntriesAndComesBackAfterUnloading) {
  // Two rounds: the second loads the DLL again after FreeLibrary, to check that entry counting
  // starts over in a fresh load.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Library dll;
    ASSERT_NE(dll.Handle(), nullptr);
    auto init = dll.Get<bool (*)()>("InitDll");
    auto exit = dll.Get<bool (*)()>("ExitDll");
    EXPECT_TRUE(init());
    EXPECT_TRUE(init());
    void* factory = dll.Get<void* (*)()>("GetPluginFactory")();
    ASSERT_NE(factory, nullptr);
    // The factory reports exactly one class, the same one that the GUID-layout test reads at index
    // 0.
    EXPECT_EQ(F(factory).countClasses(factory), 1);
    EXPECT_EQ(Release(factory), 0u);
    EXPECT_TRUE(exit());
    EXPECT_TRUE(exit());
    // Two InitDll calls allow two ExitDll calls; a third has no entry left to balance and returns
    // false.
    EXPECT_FALSE(exit());  // more exits than entries
  }
}

TEST(WinModule, RendersTheDemoTheSameInEveryInstance) {
  std::vector<double> first, second;
  std::string error;
  ASSERT_TRUE(vesk::wintest::RenderDemoThroughModule(gBundle, first, error)) << error;
  ASSERT_TRUE(vesk::wintest::RenderDemoThroughModule(gBundle, second, error)) << error;
  // The render is interleaved over two channels, so more than 44100 * 2 samples means more than
  // 44100 frames.
  ASSERT_GT(first.size(), 44100u * 2);
  double peak = 0.0;
  for (double s : first) peak = std::max(peak, std::abs(s));
  // The peak bounds make sure the render is neither silent nor running away.
  EXPECT_GT(peak, 0.1);
  EXPECT_LT(peak, 2.0);
  // Two separate renders through the module must be equal to the last bit; any state left over
  // between instances would show up here.
  EXPECT_TRUE(first == second);
  if (!gRenderOut.empty()) {
    // The file written here is what WineRenderTest reads for its comparison with the Linux module.
    EXPECT_TRUE(vesk::wintest::WriteSamples(gRenderOut, first, error)) << error;
  }
}

// ---- Assets ----

struct Picture {
  // The name the editor asks for, in lower case and without a scale suffix.
  const char* name;
  const char* resource;  // the name it is packed under
  // The number of frames stacked from top to bottom in the picture.
  int frames;
  int frameWidth;  // one frame in units (pixels at scale 1)
  int frameHeight;
};
// Each entry's resource is the upper-cased name with @2X placed before the extension.
constexpr Picture kPictures[] = {
  {"bg.png", "BG@2X.PNG", 1, 600, 190},
  {"title.png", "TITLE@2X.PNG", 1, 85, 25},
  {"knob50.png", "KNOB50@2X.PNG", 128, 50, 50},
  {"switch2.png", "SWITCH2@2X.PNG", 2, 35, 39},
  {"knob70-1st.png", "KNOB70-1ST@2X.PNG", 64, 70, 70},
  {"knob70-2nd.png", "KNOB70-2ND@2X.PNG", 64, 70, 70},
};

TEST(WinResources, FindsEveryPictureAtDoubleResolutionOnAScaleOneScreen) {
  Library dll;
  ASSERT_NE(dll.Handle(), nullptr);
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.name);
    WinResource found;
    std::vector<std::string> tried;
    // With target scale 1 the search tries scale 1, then 3, then 2, and records each resource name
    // it tries in tried.
    ASSERT_TRUE(FindWinBitmapResource(dll.Handle(), p.name, 1, found, &tried));
    EXPECT_EQ(found.name, p.resource);
    EXPECT_EQ(found.type, "PNG");
    EXPECT_EQ(found.scale, 2);
    // Scale 1, then 3, then 2.
    std::string plain = p.resource;
    plain.erase(plain.find("@2X"), 3);
    std::string triple = plain;
    triple.insert(triple.rfind('.'), "@3X");
    EXPECT_EQ(tried, (std::vector<std::string>{plain, triple, p.resource}));

    int width = 0, height = 0, channels = 0;
    // Four channels are requested for the decoded pixels, while channels still reports what the
    // file itself holds, so the check below sees the PNG's own format.
    unsigned char* pixels = stbi_load_from_memory(found.data, static_cast<int>(found.size), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    stbi_image_free(pixels);
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(width, 2 * p.frameWidth);
    // The frames are stacked, so for knob50 the height is 2 * 50 * 128 = 12800 pixels and the
    // width is 100.
    EXPECT_EQ(height, 2 * p.frameHeight * p.frames);
    // In units at the scale it was found at: the frame sizes of the layout.
    EXPECT_EQ(width / found.scale, p.frameWidth);
    // Dividing by the scale that was found gives back the frame size in layout units, for example
    // 12800 / 2 / 128 = 50.
    EXPECT_EQ(height / found.scale / p.frames, p.frameHeight);
  }
}

TEST(WinResources, TriesTheScalesInTheFrameworksOrder) {
  Library dll;
  struct Case {
    int target;
    std::vector<std::string> tried;
  };
  // Target 2 finds the packed picture on its first try. Target 3 tries @3X and then falls back to
  // @2X.
  const Case cases[] = {
    {1, {"BG.PNG", "BG@3X.PNG", "BG@2X.PNG"}},
    {2, {"BG@2X.PNG"}},
    {3, {"BG@3X.PNG", "BG@2X.PNG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    WinResource found;
    std::vector<std::string> tried;
    ASSERT_TRUE(FindWinBitmapResource(dll.Handle(), "bg.png", c.target, found, &tried));
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(found.name, "BG@2X.PNG");
    EXPECT_EQ(found.scale, 2);
  }
  WinResource missing;
  std::vector<std::string> tried;
  // A name that does not exist goes through all three scales before the search fails.
  EXPECT_FALSE(FindWinBitmapResource(dll.Handle(), "nothere.png", 1, missing, &tried));
  EXPECT_EQ(tried, (std::vector<std::string>{"NOTHERE.PNG", "NOTHERE@3X.PNG", "NOTHERE@2X.PNG"}));
}

TEST(WinResources, FindsTheLogoAndTheFontByTheirPlainNamesInAnyCase) {
  Library dll;
  struct Case {
    const char* asked;
    const char* type;
    const char* name;
    std::string start;  // the first bytes of the file
  };
  // Lookup ignores case: the asked name is upper-cased, and its upper-cased extension gives the
  // resource type. Each case checks the leading bytes given as start.
  const Case cases[] = {
    {"logo.svg", "SVG", "LOGO.SVG", "<"},
    {"LOGO.svg", "SVG", "LOGO.SVG", "<"},
    {"Roboto-Regular.ttf", "TTF", "ROBOTO-REGULAR.TTF", std::string("\0\1\0\0", 4)},
    {"roboto-REGULAR.TTF", "TTF", "ROBOTO-REGULAR.TTF", std::string("\0\1\0\0", 4)},
    {"Bg@2x.Png", "PNG", "BG@2X.PNG", "\x89PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    WinResource found;
    ASSERT_TRUE(FindWinResource(dll.Handle(), c.asked, found));
    EXPECT_EQ(found.type, c.type);
    EXPECT_EQ(found.name, c.name);
    ASSERT_GE(found.size, c.start.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.data), c.start.size()), c.start);
  }
  WinResource logo;
  ASSERT_TRUE(FindWinResource(dll.Handle(), "logo.svg", logo));
  // Besides its first byte, the logo must contain an svg element, which shows that the whole
  // resource is mapped.
  EXPECT_NE(std::string(reinterpret_cast<const char*>(logo.data), logo.size).find("<svg"), std::string::npos);
}

TEST(WinResources, RefusesWhatIsNotThere) {
  Library dll;
  WinResource found;
  // A null module handle is refused rather than searched.
  EXPECT_FALSE(FindWinResource(nullptr, "bg@2x.png", found));
  // FindWinResource has no scale fallback; it looks up the exact name only.
  EXPECT_FALSE(FindWinResource(dll.Handle(), "bg.png", found));  // only the double-resolution picture is packed
  // The type comes from the extension, so a name without one, or with an empty one, cannot be
  // looked up.
  EXPECT_FALSE(FindWinResource(dll.Handle(), "bg@2x", found));   // no extension, no type
  EXPECT_FALSE(FindWinResource(dll.Handle(), "bg@2x.", found));
  // The name LOGO exists only as SVG, so asking for it under PNG fails.
  EXPECT_FALSE(FindWinResource(dll.Handle(), "logo.png", found));  // the name under another type
  // None of the refusals may have filled in found with data.
  EXPECT_EQ(found.data, nullptr);
}

// Every asset resource, and only those, in English (United Kingdom).
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR list) {
  // Resources with integer IDs are skipped so that only named resources count; returning TRUE
  // keeps the enumeration going.
  if (!IS_INTRESOURCE(name)) reinterpret_cast<std::set<std::string>*>(list)->insert(name);
  return TRUE;
}
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
  // list carries a pointer to the caller's set through the LONG_PTR argument.
  reinterpret_cast<std::set<int>*>(list)->insert(language);
  return TRUE;
}

TEST(WinResources, PacksExactlyTheAssetsInEnglishUnitedKingdom) {
  Library dll;
  const std::pair<const char*, std::set<std::string>> expected[] = {
    {"PNG", {"BG@2X.PNG", "TITLE@2X.PNG", "KNOB50@2X.PNG", "SWITCH2@2X.PNG", "KNOB70-1ST@2X.PNG", "KNOB70-2ND@2X.PNG"}},
    {"SVG", {"LOGO.SVG"}},
    {"TTF", {"ROBOTO-REGULAR.TTF"}},
  };
  for (const auto& [type, names] : expected) {
    SCOPED_TRACE(type);
    std::set<std::string> found;
    // The return value is not checked: if the type is missing, found stays empty and fails the
    // comparison.
    EnumResourceNamesA(dll.Handle(), type, CollectName, reinterpret_cast<LONG_PTR>(&found));
    EXPECT_EQ(found, names);
    for (const std::string& name : names) {
      std::set<int> languages;
      EnumResourceLanguagesA(dll.Handle(), type, name.c_str(), CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
      // Each asset must exist under exactly one language, 2057, the one named in the comment
      // above.
      EXPECT_EQ(languages, std::set<int>{2057}) << name;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // InitGoogleTest removes the gtest flags from argv first, so the loop sees only this program's
  // own arguments.
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // 9 and 13 are the lengths of "--bundle=" and "--render-out=", so substr keeps just the value.
    if (arg.rfind("--bundle=", 0) == 0) gBundle = arg.substr(9);
    else if (arg.rfind("--render-out=", 0) == 0) gRenderOut = arg.substr(13);
  }
  if (gBundle.empty()) {
    std::fprintf(stderr, "usage: %s --bundle=<VeskNimbo.vst3> [--render-out=<file>]\n", argv[0]);
    // Exit code 2 marks a usage error, kept apart from test failures.
    return 2;
  }
  return RUN_ALL_TESTS();
}
