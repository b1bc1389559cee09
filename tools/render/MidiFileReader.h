// MidiFileReader.h — reads a Standard MIDI File into a score.
//
// The tempo map is honoured; each message lands at round(seconds × sample rate). Kept: note-off,
// note-on and pitch wheel; dropped: every other message, system exclusive and meta events. All
// tracks and channels are merged unless a selection keeps one track or one channel.
//
// libsmf decodes a tidy copy of the file: the header, then its track chunks. Chunks of other kinds
// are skipped, bytes after the last track are ignored, and a header that counts more tracks than
// the file holds gets the tracks that are there. A track chunk that runs past the end of the file
// is refused (libsmf would read past its buffer), and so is a file timed in SMPTE frames, which
// libsmf cannot place in time.
#pragma once

#include <string>
#include <vector>

#include "Score.h"

namespace vesk::render {

struct MidiSelection {
  int track = 0;    // 1 for the first track chunk of the file, and so on; 0 keeps every track
  int channel = 0;  // 1 to 16; 0 keeps every channel
};

// What a file holds, for messages and hints.
struct MidiFileInfo {
  int tracks = 0;                      // track chunks decoded
  std::vector<int> tracksWithNotes;    // 1-based, ascending
  std::vector<int> channelsWithNotes;  // 1 to 16, ascending
};

// False with a one-line reason when the file cannot be read, is no valid MIDI file, or the
// selection keeps nothing (no such track, no notes on that channel). The score is then left as it
// was. lastEventFrame becomes the frame of the file's last kept message of any track and channel,
// so that renders of the parts of one song come out equally long.
bool ReadMidiFile(const std::string& path, double sampleRate, const MidiSelection& selection, Score& score,
                  MidiFileInfo& info, std::string& error);
inline bool ReadMidiFile(const std::string& path, double sampleRate, Score& score, std::string& error) {
  MidiFileInfo info;
  return ReadMidiFile(path, sampleRate, MidiSelection{}, score, info, error);
}

}  // namespace vesk::render
