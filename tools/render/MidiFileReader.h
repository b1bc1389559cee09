// MidiFileReader.h — reads a Standard MIDI File into a score.
//
// All tracks are merged; the tempo map is honoured. Each message lands at
// round(seconds × sample rate). Kept: note-off, note-on and pitch wheel on any channel; dropped:
// every other message, system exclusive and meta events.
#pragma once

#include <string>

#include "Score.h"

namespace vesk::render {

// False with a one-line reason when the file cannot be read or is no valid MIDI file.
bool ReadMidiFile(const std::string& path, double sampleRate, Score& score, std::string& error);

}  // namespace vesk::render
