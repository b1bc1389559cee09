// IPlugBase.cpp — parameter dispatch across threads, state, and the processor half of an instance.
#include "IPlugBase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

// ---------------------------------------------------------------------------------------------
// IEditorDelegate

IEditorDelegate::IEditorDelegate(int nParams) {
  const int count = nParams > 0 ? nParams : 0;
  mParams.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

IParam* IEditorDelegate::GetParam(int paramIdx) {
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const {
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

// The marks live in one 64-bit word: parameters beyond index 63 get no editor notice.
void IEditorDelegate::OnParamChangeUI(int paramIdx, EParamSource /*source*/) {
  if (paramIdx < 0 || paramIdx >= NParams() || paramIdx >= 64) return;
  mParamsChangedForUI.fetch_or(uint64_t{1} << paramIdx, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------------------------
// IPluginBase

void FormatVersion(int vendorVersion, WDL_String& text) {
  text.SetFormatted(32, "%d.%d.%d", (vendorVersion >> 16) & 0xFFFF, (vendorVersion >> 8) & 0xFF, vendorVersion & 0xFF);
}

IPluginBase::IPluginBase(const Config& config) : IGEditorDelegate(config.nParams), mConfig(config) {}

void IPluginBase::OnParamReset(EParamSource source) {
  for (int i = 0; i < NParams(); ++i) {
    OnParamChange(i, source);
    OnParamChangeUI(i, source);
  }
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const {
  for (int i = 0; i < NParams(); ++i) {
    const double value = mParams[static_cast<size_t>(i)]->Value();
    chunk.Put(value);
  }
  return true;
}

// All values are read and checked before any is stored, so a refused chunk changes nothing.
int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos) {
  const int n = NParams();
  if (n > 64) return -1;  // the checked copy below holds at most 64 values
  double values[64];
  int pos = startPos;
  for (int i = 0; i < n; ++i) {
    pos = chunk.Get(values[i], pos);
    if (pos < 0 || !std::isfinite(values[i])) return -1;
  }
  for (int i = 0; i < n; ++i) mParams[static_cast<size_t>(i)]->Set(values[i]);
  OnParamReset(kPresetRecall);
  return pos;
}

// ---------------------------------------------------------------------------------------------
// IPlugAPIBase

IPlugAPIBase::IPlugAPIBase(const Config& config)
  : IPluginBase(config), mAppliedValues(static_cast<size_t>(NParams()), std::numeric_limits<double>::quiet_NaN()) {}

// Inside a process call, on its thread, a change applies at once. Any other thread waits for the
// next block while audio runs, so the voice is only written from one thread at a time.
void IPlugAPIBase::OnParamChange(int paramIdx, EParamSource /*source*/, int /*sampleOffset*/) {
  if (paramIdx < 0 || paramIdx >= NParams()) return;
  if (paramIdx < 64 && IsAudioRunning() && !IsInAudioBlock()) {
    mPendingParams.fetch_or(uint64_t{1} << paramIdx, std::memory_order_acq_rel);
    return;
  }
  ApplyParamChange(paramIdx);
}

void IPlugAPIBase::ApplyParamChange(int paramIdx) {
  const IParam& param = *mParams[static_cast<size_t>(paramIdx)];
  const uint64_t stamp = param.StoreStamp();
  const double value = param.Value();
  double& applied = mAppliedValues[static_cast<size_t>(paramIdx)];
  if (value == applied) return;  // NaN, before the first application, equals nothing
  applied = value;
  OnParamChange(paramIdx);
  // OnParamChange reads the value itself. Another thread's store in between may have given it a
  // newer value than this one; then what the plug-in holds is not known here, and the next
  // application (the store has marked the parameter pending) runs whatever the value.
  if (!IParam::NoStoreBetween(stamp, param.StoreStamp())) applied = std::numeric_limits<double>::quiet_NaN();
}

void IPlugAPIBase::SetAudioRunning(bool running) {
  mAudioRunning.store(running, std::memory_order_release);
  if (!running) ApplyPendingParamChanges();
}

void IPlugAPIBase::BeginAudioBlock() {
  mAudioThread.store(std::this_thread::get_id(), std::memory_order_release);
  ApplyPendingParamChanges();
}

void IPlugAPIBase::EndAudioBlock() { mAudioThread.store(std::thread::id(), std::memory_order_release); }

bool IPlugAPIBase::IsInAudioBlock() const {
  return mAudioThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void IPlugAPIBase::ApplyPendingParamChanges() {
  // Most blocks find nothing pending: a plain load then spares the locked exchange. A change
  // marked after the load waits for the next block, as one marked after the exchange would.
  if (mPendingParams.load(std::memory_order_acquire) == 0) return;
  uint64_t pending = mPendingParams.exchange(0, std::memory_order_acq_rel);
  for (int i = 0; pending != 0; ++i, pending >>= 1) {
    if (pending & 1) ApplyParamChange(i);
  }
}

bool IPlugAPIBase::SetParameterValueFromHost(int paramIdx, double normalizedValue, EParamSource source) {
  IParam* param = GetParam(paramIdx);
  if (param == nullptr || !param->SetNormalized(normalizedValue)) return false;
  OnParamChange(paramIdx, source);
  OnParamChangeUI(paramIdx, source);
  return true;
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx) {
  if (mHost != nullptr && GetParam(paramIdx) != nullptr) mHost->BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
  IParam* param = GetParam(paramIdx);
  if (param == nullptr || !param->SetNormalized(normalizedValue)) return;
  // The host echoes the position it is told. Storing the value of exactly that position makes the
  // echo the same value (a power curve's way back may differ in the last bit), so it is not
  // applied a second time.
  const double position = param->GetNormalized();
  param->SetNormalized(position);
  if (mHost != nullptr) mHost->InformHostOfParamChange(paramIdx, position);
  OnParamChange(paramIdx, kUI);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx) {
  if (mHost != nullptr && GetParam(paramIdx) != nullptr) mHost->EndInformHostOfParamChange(paramIdx);
}

// ---------------------------------------------------------------------------------------------
// IPlugProcessor

namespace {
struct ParsedConfig {
  std::vector<int> inputs;   // channel count of each bus, zero counts dropped
  std::vector<int> outputs;
};

// One side of a configuration: channel counts separated by '.'. Advances text past the side.
bool ParseSide(const char*& text, std::vector<int>& buses) {
  for (;;) {
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    if (count > 1024) return false;
    if (count > 0) buses.push_back(static_cast<int>(count));
    text = end;
    if (*text != '.') return true;
    ++text;
  }
}
}  // namespace

int IPlugProcessor::ParseChannelIOStr(const char* IOStr, WDL_PtrList<IOConfig>& channelIOList,
                                      int& totalNInChans, int& totalNOutChans,
                                      int& totalNInBuses, int& totalNOutBuses) {
  totalNInChans = totalNOutChans = totalNInBuses = totalNOutBuses = 0;
  if (IOStr == nullptr) return 0;

  // Parse everything first: a malformed text adds no configuration at all.
  std::vector<ParsedConfig> parsed;
  const char* text = IOStr;
  for (;;) {
    while (*text == ' ') ++text;
    if (*text == '\0') break;
    ParsedConfig config;
    if (!ParseSide(text, config.inputs) || *text != '-') return 0;
    ++text;
    if (!ParseSide(text, config.outputs)) return 0;
    if (*text != ' ' && *text != '\0') return 0;
    parsed.push_back(std::move(config));
  }

  for (const ParsedConfig& config : parsed) {
    IOConfig* io = channelIOList.Add(new IOConfig);
    for (int n : config.inputs) io->AddBusInfo(kInput, n);
    for (int n : config.outputs) io->AddBusInfo(kOutput, n);
    totalNInChans = std::max(totalNInChans, io->GetTotalNChannels(kInput));
    totalNOutChans = std::max(totalNOutChans, io->GetTotalNChannels(kOutput));
    totalNInBuses = std::max(totalNInBuses, io->NBuses(kInput));
    totalNOutBuses = std::max(totalNOutBuses, io->NBuses(kOutput));
  }
  return static_cast<int>(parsed.size());
}

IPlugProcessor::IPlugProcessor(const Config& config)
  : mChannelIOStr(config.channelIOStr ? config.channelIOStr : ""),
    mDoesMidiIn(config.plugDoesMidiIn),
    mDoesMidiOut(config.plugDoesMidiOut) {
  WDL_PtrList<IOConfig> configs;
  int nInBuses = 0;
  int nOutBuses = 0;
  ParseChannelIOStr(mChannelIOStr, configs, mMaxNInChans, mMaxNOutChans, nInBuses, nOutBuses);
  configs.Empty(true);
}

void IPlugProcessor::ProcessBlock(sample** /*inputs*/, sample** outputs, int nFrames) {
  if (outputs == nullptr || nFrames <= 0) return;
  for (int c = 0; c < mMaxNOutChans; ++c) {
    if (outputs[c] == nullptr) continue;
    for (int i = 0; i < nFrames; ++i) outputs[c][i] = 0.0;
  }
}

// ---------------------------------------------------------------------------------------------
// IPlug

IPlug::IPlug(const InstanceInfo& /*info*/, const Config& config) : IPlugAPIBase(config), IPlugProcessor(config) {}
