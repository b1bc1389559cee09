// Renderer.cpp — the host's block loop.
#include "Renderer.h"

#include <algorithm>
#include <vector>

namespace vesk::render {

// Start comes first, before any buffer is allocated. If it fails, error already holds the engine's
// reason, and Stop is not called on an engine that never started.
bool Render(RenderEngine& engine, const Score& score, const RenderSettings& settings,
            const BlockSink& sink, const ProgressFunc& progress, std::string& error) {
  if (!engine.Start(settings.sampleRate, settings.blockFrames, error)) return false;

  const size_t nParams = engine.Params().size();
  // pendingValue and pending collect the latest value per parameter within one block. Both are
  // reset after each block.
  std::vector<double> pendingValue(nParams, 0.0);
  std::vector<char> pending(nParams, 0);
  std::vector<double> left(settings.blockFrames), right(settings.blockFrames);
  BlockInput input;
  size_t nextMove = 0, nextMidi = 0;
  bool ok = true;

  // The last block is shorter. For example, a length of 1000 frames with 512-frame blocks gives
  // blocks of 512 and 488.
  for (int64_t start = 0; start < settings.lengthFrames; start += settings.blockFrames) {
    const int n = static_cast<int>(std::min<int64_t>(settings.blockFrames, settings.lengthFrames - start));
    const int64_t end = start + n;

    // Parameter changes due in this block: the last value of each, at the block's start.
    input.params.clear();
    // Moves at or past lengthFrames are never consumed. Moves with an index the engine lacks are
    // skipped, not passed on.
    for (; nextMove < score.moves.size() && score.moves[nextMove].frame < end; ++nextMove) {
      const ParamMove& move = score.moves[nextMove];
      if (move.index < 0 || static_cast<size_t>(move.index) >= nParams) continue;
      pendingValue[move.index] = move.plainValue;
      pending[move.index] = 1;
    }
    // Walking by index yields the ascending, one-per-parameter order that BlockInput requires.
    for (size_t i = 0; i < nParams; ++i) {
      if (!pending[i]) continue;
      input.params.push_back({static_cast<int>(i), pendingValue[i]});
      pending[i] = 0;
    }

    // MIDI messages due in this block, at their offsets.
    input.midi.clear();
    for (; nextMidi < score.midi.size() && score.midi[nextMidi].frame < end; ++nextMidi) {
      const TimedMidi& event = score.midi[nextMidi];
      // A message whose frame lies before the block's start goes at offset 0 instead of a negative
      // offset.
      const int offset = static_cast<int>(std::max<int64_t>(event.frame - start, 0));
      input.midi.push_back({offset, event.bytes});
    }

    engine.Process(input, left.data(), right.data(), n);
    // A sink failure ends the loop, but control still falls through to Stop.
    if (!sink(left.data(), right.data(), n, error)) {
      ok = false;
      break;
    }
    if (progress) progress(end);
  }

  engine.Stop();
  return ok;
}

}  // namespace vesk::render
