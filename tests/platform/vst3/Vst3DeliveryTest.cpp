// Vst3DeliveryTest.cpp — one parameter change that reaches VeskNimbo by two roads is applied once.
// The VST 3 layer is linked into this test with the plug-in and driven through its interfaces as a
// host drives a module; the test also reaches the plug-in behind them to make an edit in its
// editor, as a user would.
//
// Regression: the second arrival of a value ran OnParamChange again. For "Decay" during a running
// decay that rescales the rest of the stage a second time, from a later point, and the sound
// drifts from the next block on.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IPlugVST3.h"
#include "VeskNimbo.h"
#include "Vst3Host.h"

extern "C" void* GetPluginFactory();  // the layer's own entry, linked in

namespace {

using namespace vst3;
using host::MemoryStream;
using host::Vst3Instance;
using host::PluginModule;

constexpr double kRate = 44100.0;
constexpr int32 kBlock = 64;
constexpr int kBlocks = 100;          // 145 ms
constexpr int kChangeBlock = 30;      // sample 1920: the filter envelope decays (0.6 s from sample 176)
constexpr double kNewDecay = 0.5;     // normalised: 0.6 + 6.4 x 0.25 = 2.2 s

// One VeskNimbo behind the in-process layer, set up and playing one note from the first sample.
class Session {
public:
  Session() {
    module = PluginModule::FromFactory(GetPluginFactory());
    std::string error;
    plugin = module != nullptr ? Vst3Instance::Create(*module, 0, error) : nullptr;
    if (plugin == nullptr || plugin->Setup(kRate, kBlock, kSample64) != kResultOk) {
      ADD_FAILURE() << "no instance: " << error;
      plugin.reset();
      return;
    }
    plugin->Events().AddNoteOn(0, 45, 64 / 127.f);
  }

  IPlug& Plug() { return IPlugVST3::FromInterface(plugin->Component())->Plug(); }
  void* Ctrl() { return plugin->Controller(); }

  // The host's moves: automation in the next process call, the controller's value, state calls.
  void Automate(double normalized) { plugin->Changes().AddChange(kDecay, 0, normalized); }
  void ShowInController(double normalized) {
    EXPECT_EQ(Vtbl<IEditControllerVtbl>(Ctrl()).setParamNormalized(Ctrl(), kDecay, normalized), kResultOk);
  }
  // An edit in the plug-in's editor; the host hears of it through its component handler.
  void EditInEditor(double normalized) { Plug().SendParameterValueFromUI(kDecay, normalized); }
  // The host's echo of the last edit it heard of, in the next process call.
  void EchoLastEdit() {
    const auto& calls = plugin->Handler().mCalls;
    ASSERT_FALSE(calls.empty());
    ASSERT_EQ(calls.back().kind, host::ComponentHandler::Kind::kPerform);
    Automate(calls.back().value);
  }
  // The state as it is now, with "Decay" at a new position.
  std::vector<uint8_t> StateWithDecay(double normalized) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(plugin->GetState(bytes), kResultOk);
    const double seconds = Plug().GetParam(kDecay)->FromNormalized(normalized);
    std::memcpy(bytes.data() + 8 * kDecay, &seconds, sizeof seconds);
    return bytes;
  }
  void SetComponentState(const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    EXPECT_EQ(Vtbl<IComponentVtbl>(plugin->Component()).setState(plugin->Component(), stream.Interface()), kResultOk);
  }
  void SetControllerComponentState(const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    EXPECT_EQ(Vtbl<IEditControllerVtbl>(Ctrl()).setComponentState(Ctrl(), stream.Interface()), kResultOk);
  }
  void SetControllerState(const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    EXPECT_EQ(Vtbl<IEditControllerVtbl>(Ctrl()).setState(Ctrl(), stream.Interface()), kResultOk);
  }

  std::unique_ptr<PluginModule> module;
  std::unique_ptr<Vst3Instance> plugin;
};

// What a host does around one block: called before and after each process call.
using Moves = std::function<void(Session&, int block, bool afterProcess)>;

std::vector<double> Render(const Moves& moves) {
  Session session;
  std::vector<double> out;
  if (session.plugin == nullptr) return out;
  for (int b = 0; b < kBlocks; ++b) {
    moves(session, b, false);
    EXPECT_EQ(session.plugin->ProcessBlock(kBlock), kResultOk);
    out.insert(out.end(), session.plugin->Output64(0), session.plugin->Output64(0) + kBlock);
    moves(session, b, true);
  }
  return out;
}

// The largest difference between two renders, and where it is.
std::string Difference(const std::vector<double>& a, const std::vector<double>& b) {
  double largest = 0.0;
  size_t at = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (std::fabs(a[i] - b[i]) > largest) {
      largest = std::fabs(a[i] - b[i]);
      at = i;
    }
  }
  return "largest difference " + std::to_string(largest) + " at sample " + std::to_string(at);
}

struct Row {
  const char* name;
  Moves once;   // the change delivered once
  Moves twice;  // the same change by two roads
};

TEST(Vst3Delivery, AChangeByTwoRoadsSoundsAsTheChangeOnce) {
  const auto at = [](int block, bool after, int wantBlock, bool wantAfter) { return block == wantBlock && after == wantAfter; };
  const int n = kChangeBlock;
  std::vector<uint8_t> state;  // the restored bytes, kept for the controller's calls
  const Row rows[] = {
    {"automation, then the host mirrors it into the controller",
     [&](Session& s, int b, bool after) { if (at(b, after, n, false)) s.Automate(kNewDecay); },
     [&](Session& s, int b, bool after) {
       if (at(b, after, n, false)) s.Automate(kNewDecay);
       if (at(b, after, n, true)) s.ShowInController(kNewDecay);
     }},
    {"the controller first, then the same value in process",
     [&](Session& s, int b, bool after) { if (at(b, after, n, false)) s.Automate(kNewDecay); },
     [&](Session& s, int b, bool after) {
       if (at(b, after, n - 1, true)) s.ShowInController(kNewDecay);
       if (at(b, after, n, false)) s.Automate(kNewDecay);
     }},
    {"an editor edit, echoed by the host in the next process call",
     [&](Session& s, int b, bool after) { if (at(b, after, n, false)) s.EditInEditor(kNewDecay); },
     [&](Session& s, int b, bool after) {
       if (at(b, after, n, false)) {
         s.EditInEditor(kNewDecay);
         s.EchoLastEdit();
       }
     }},
    {"an editor edit, echoed by the host a block later",
     [&](Session& s, int b, bool after) { if (at(b, after, n, false)) s.EditInEditor(kNewDecay); },
     [&](Session& s, int b, bool after) {
       if (at(b, after, n, false)) s.EditInEditor(kNewDecay);
       if (at(b, after, n + 1, false)) s.EchoLastEdit();
     }},
    {"a state restored mid-note, then given to the controller as well",
     [&](Session& s, int b, bool after) { if (at(b, after, n, false)) s.SetComponentState(s.StateWithDecay(kNewDecay)); },
     [&](Session& s, int b, bool after) {
       if (at(b, after, n, false)) {
         state = s.StateWithDecay(kNewDecay);
         s.SetComponentState(state);
       }
       if (at(b, after, n, true)) s.SetControllerComponentState(state);
       if (at(b, after, n + 1, true)) s.SetControllerState(state);
     }},
    {"automation, then a restore of the state that holds it",
     [&](Session& s, int b, bool after) { if (at(b, after, n, false)) s.Automate(kNewDecay); },
     [&](Session& s, int b, bool after) {
       if (at(b, after, n, false)) s.Automate(kNewDecay);
       if (at(b, after, n, true)) s.SetComponentState(s.StateWithDecay(kNewDecay));
     }},
  };

  const std::vector<double> unchanged = Render([](Session&, int, bool) {});
  ASSERT_EQ(unchanged.size(), size_t{kBlocks} * kBlock);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<double> once = Render(row.once);
    const std::vector<double> twice = Render(row.twice);
    ASSERT_EQ(once.size(), unchanged.size());
    ASSERT_EQ(twice.size(), unchanged.size());
    // The change itself must be heard from its block on, or the comparison shows nothing.
    EXPECT_NE(once, unchanged);
    for (int i = 0; i < n * kBlock; ++i) ASSERT_EQ(once[size_t(i)], unchanged[size_t(i)]) << "sample " << i;
    EXPECT_TRUE(twice == once) << Difference(twice, once);
  }
}

}  // namespace
