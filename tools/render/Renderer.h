// Renderer.h — plays a score through an engine, block by block, and hands each rendered block to
// a sink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "RenderEngine.h"
#include "Score.h"

namespace vesk::render {

struct RenderSettings {
  double sampleRate = 44100.0;
  int blockFrames = 512;
  int64_t lengthFrames = 0;  // events at or after this frame are not played
};

// Receives each block's two channels; false with a reason stops the render.
using BlockSink = std::function<bool(const double* left, const double* right, int nFrames, std::string& error)>;
// Told the number of frames rendered so far after each block.
using ProgressFunc = std::function<void(int64_t framesDone)>;

// Starts the engine, renders lengthFrames frames and stops it. Parameter moves due within a
// block are applied at the block's start, the last move of each parameter winning, in index
// order; MIDI messages go with their offsets in the block. False with a reason when the engine
// cannot start or the sink fails.
bool Render(RenderEngine& engine, const Score& score, const RenderSettings& settings,
            const BlockSink& sink, const ProgressFunc& progress, std::string& error);

}  // namespace vesk::render
