// MidiFileWriter.h — writes Standard MIDI Files byte by byte, for tests and benchmarks.
//
// The plainest layout a sequencer writes: the header, then one MTrk chunk per track, each event a
// delta time and its complete bytes (no running status), each track closed by 00 FF 2F 00 at its
// last event's pulse. A file of one track is format 0, of more tracks format 1. For example one
// note on track 1 at 480 pulses per quarter, {{1, 0, {0x90, 45, 100}}, {1, 480, {0x80, 45, 0}}}:
//
//   4D 54 68 64  00 00 00 06  00 00  00 01  01 E0       MThd, 6 bytes: format 0, 1 track, 480
//   4D 54 72 6B  00 00 00 0D                            MTrk, 13 bytes:
//   00 90 2D 64  83 60 80 2D 00  00 FF 2F 00            the note-on, 480 pulses later the note-off
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vesk::render::test {

struct SmfEvent {
  int track;                   // 1-based
  int tick;                    // absolute pulses
  std::vector<uint8_t> bytes;  // a MIDI message (a system exclusive one from F0 to F7), or a meta
                               // event (0xFF type length data...)
};

inline std::vector<uint8_t> TempoEvent(int microsecondsPerQuarter) {
  return {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsecondsPerQuarter >> 16),
          static_cast<uint8_t>(microsecondsPerQuarter >> 8), static_cast<uint8_t>(microsecondsPerQuarter)};
}

// A variable-length quantity, as delta times and lengths are written: seven bits a byte, the most
// significant first, the high bit set on every byte but the last (0x80 is 81 00).
inline std::string VariableLength(uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) != 0) bytes.insert(bytes.begin(), static_cast<char>((value & 0x7F) | 0x80));
  return bytes;
}

inline std::string BigEndian(uint32_t value, int nBytes) {
  std::string bytes;
  for (int i = nBytes - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// A chunk of the file: its four-letter kind, its length, its body.
inline std::string Chunk(const char* id, const std::string& body) {
  return id + BigEndian(static_cast<uint32_t>(body.size()), 4) + body;
}

// The file's bytes, with as many tracks as the events name (at least one). A track's events are
// written in pulse order; events at the same pulse keep the order they have in `events`. A system
// exclusive message is written as the file format stores it: F0, the length of the rest, the rest.
// A track whose last event is an end of track (FF 2F 00) gets no second one.
inline std::string MidiFileBytes(int ppqn, const std::vector<SmfEvent>& events) {
  int nTracks = 1;
  for (const SmfEvent& e : events) nTracks = std::max(nTracks, e.track);
  std::string file = "MThd" + BigEndian(6, 4) + BigEndian(nTracks > 1 ? 1 : 0, 2) +
                     BigEndian(static_cast<uint32_t>(nTracks), 2) + BigEndian(static_cast<uint32_t>(ppqn), 2);
  for (int track = 1; track <= nTracks; ++track) {
    std::vector<const SmfEvent*> own;
    for (const SmfEvent& e : events)
      if (e.track == track) own.push_back(&e);
    std::stable_sort(own.begin(), own.end(), [](const SmfEvent* a, const SmfEvent* b) { return a->tick < b->tick; });
    std::string body;
    int pulse = 0;
    for (const SmfEvent* e : own) {
      body += VariableLength(static_cast<uint32_t>(e->tick - pulse));
      pulse = e->tick;
      const std::string bytes(e->bytes.begin(), e->bytes.end());
      if (e->bytes[0] == 0xF0) body += '\xF0' + VariableLength(static_cast<uint32_t>(bytes.size() - 1)) + bytes.substr(1);
      else body += bytes;
    }
    const std::vector<uint8_t> endOfTrack = {0xFF, 0x2F, 0x00};
    if (own.empty() || own.back()->bytes != endOfTrack) body += '\0' + std::string(endOfTrack.begin(), endOfTrack.end());
    file += Chunk("MTrk", body);
  }
  return file;
}

// Writes the file of MidiFileBytes. False when an event has no bytes, a track below 1 or a negative
// pulse, when ppqn is outside 1 to 32767, or when the file cannot be written.
inline bool WriteMidiFile(const std::string& path, int ppqn, const std::vector<SmfEvent>& events) {
  if (ppqn < 1 || ppqn > 0x7FFF) return false;
  for (const SmfEvent& e : events)
    if (e.bytes.empty() || e.track < 1 || e.tick < 0) return false;
  const std::string bytes = MidiFileBytes(ppqn, events);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace vesk::render::test
