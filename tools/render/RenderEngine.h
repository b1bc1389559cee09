// RenderEngine.h — what the offline renderer needs from a plug-in instance, whatever way it is
// loaded: its parameter list, the host's set-up call order, and one block at a time.
//
// An engine plays the part of the host's audio engine. The renderer hands it, per block, the
// block's parameter changes (one value per parameter, in index order, applied at the block's first
// sample) and the block's MIDI messages with their sample offsets; the engine returns the block's
// two output channels. Engines differ only in how they reach the plug-in: the in-process engine
// calls the framework's base class directly; an engine for the VST 3 module goes through the
// module's factory and the VST 3 interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::render {

// One host-automatable parameter as a host sees it.
struct ParamInfo {
  std::string name;
  double minValue = 0.0;       // plain value at normalised 0
  double maxValue = 1.0;       // plain value at normalised 1
  double defaultValue = 0.0;   // plain
  bool isInteger = false;      // takes whole values only
};

// A short MIDI message: status byte and two data bytes (unused bytes 0).
struct MidiBytes {
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

struct ParamChange {
  int index = 0;
  double plainValue = 0.0;  // within the parameter's range
};

struct BlockMidi {
  int offset = 0;  // sample offset within the block, 0 <= offset < block length
  MidiBytes bytes;
};

// Everything that arrives with one block, besides its length.
struct BlockInput {
  std::vector<ParamChange> params;  // at most one per parameter, ascending index
  std::vector<BlockMidi> midi;      // ascending offset; equal offsets keep their order
};

class RenderEngine {
public:
  virtual ~RenderEngine() = default;

  // The plug-in's parameters by index; valid from construction on.
  virtual const std::vector<ParamInfo>& Params() const = 0;

  // The host's set-up: initialise the instance (every parameter to its default), set the sample
  // rate and the largest block length, switch processing on. False with a reason on failure.
  virtual bool Start(double sampleRate, int maxBlockFrames, std::string& error) = 0;

  // One block of nFrames (1 to the maximum given to Start) into left and right.
  virtual void Process(const BlockInput& input, double* left, double* right, int nFrames) = 0;

  // Switch processing off. The destructor releases the instance.
  virtual void Stop() = 0;
};

// The engines built into this program, by the name the command line uses.
std::vector<std::string> EngineNames();
// The engine used when the command line names none.
std::string DefaultEngineName();

// What MakeRenderEngine made: the engine, or why there is none.
struct MadeEngine {
  std::unique_ptr<RenderEngine> engine;  // null when none was made
  bool unknownName = false;              // the name is none of EngineNames(): a wrong command line
  std::string error;                     // one line: the unknown name, or why the plug-in could not be made
};
// A new engine of the named kind. The module engine loads the VeskNimbo.vst3 built or installed
// beside this program.
MadeEngine MakeRenderEngine(const std::string& name);

}  // namespace vesk::render
