// MidiFileReader.h — reads a Standard MIDI File into a score.
//
// Formats 0 and 1, timed in pulses per quarter note. The tempo map (tempo events of every track)
// is honoured; each message lands at the frame nearest its time. Kept: note-off, note-on and pitch
// wheel; dropped: every other channel message, system exclusive and meta events. All tracks and
// channels are merged in time order (equal times: the lower track first, then the file's order)
// unless a selection keeps one track or one channel.
//
// The reading is lenient where real files need it and strict where a guess would play garbage:
//   - running status, also after a meta or system-exclusive event (the last channel status goes on);
//   - a track chunk without an end-of-track event ends at the end of its chunk;
//   - F7 escapes and system-exclusive events are skipped, as are meta events other than tempo;
//   - a tempo event whose length is not 3, or whose tempo is 0, is ignored;
//   - chunks of other kinds are skipped, bytes after the last track are ignored, and a header that
//     counts more tracks than the file holds gets the tracks that are there;
//   - refused: a track chunk or an event that runs past its end, a data byte where an event must
//     start, a status byte inside a message, a number longer than four bytes, SMPTE time division,
//     format 2, a division of 0, files over 64 MB.
#pragma once

#include <string>
#include <vector>

#include "Score.h"

namespace vesk::render {

struct MidiSelection {
  int track = 0;    // 1 for the first track chunk of the file, and so on; 0 keeps every track
  int channel = 0;  // 1 to 16; 0 keeps every channel
};

// What a file holds, for messages and hints. A note is a note-on of velocity 1 or more.
struct MidiFileInfo {
  int tracks = 0;                        // track chunks read
  std::vector<int> tracksWithNotes;      // 1-based, ascending
  std::vector<int> channelsWithNotes;    // 1 to 16, ascending
  std::vector<int> selectedChannelsWithNotes;  // the channels of the notes that the selection keeps
};

// False with a one-line reason when the file cannot be read, is no valid MIDI file, or a selection
// keeps no note (no such track, no note in that track or on that channel). The score is then left
// as it was. sampleRate is in whole hertz. lastEventFrame becomes the frame of the file's last
// kept message of any track and channel, so that renders of the parts of one song come out equally
// long.
bool ReadMidiFile(const std::string& path, double sampleRate, const MidiSelection& selection, Score& score,
                  MidiFileInfo& info, std::string& error);
inline bool ReadMidiFile(const std::string& path, double sampleRate, Score& score, std::string& error) {
  MidiFileInfo info;
  return ReadMidiFile(path, sampleRate, MidiSelection{}, score, info, error);
}

}  // namespace vesk::render
