// MidiFileWriter.h — test helper: writes small Standard MIDI Files with libsmf.
#pragma once

#include <smf.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::render::test {

struct SmfEvent {
  int track;                   // 1-based
  int tick;                    // absolute pulses
  std::vector<uint8_t> bytes;  // a MIDI message, or a meta event (0xFF type length data...)
};

inline std::vector<uint8_t> TempoEvent(int microsecondsPerQuarter) {
  return {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsecondsPerQuarter >> 16),
          static_cast<uint8_t>(microsecondsPerQuarter >> 8), static_cast<uint8_t>(microsecondsPerQuarter)};
}

// Writes a format-1 file with as many tracks as the events name. True on success.
inline bool WriteMidiFile(const std::string& path, int ppqn, const std::vector<SmfEvent>& events) {
  smf_t* smf = smf_new();
  if (smf == nullptr || smf_set_ppqn(smf, ppqn) != 0) return false;
  int nTracks = 1;
  for (const SmfEvent& e : events) nTracks = std::max(nTracks, e.track);
  for (int t = 0; t < nTracks; ++t) smf_add_track(smf, smf_track_new());
  for (const SmfEvent& e : events) {
    std::vector<uint8_t> bytes = e.bytes;
    smf_event_t* event = smf_event_new_from_pointer(bytes.data(), static_cast<int>(bytes.size()));
    if (event == nullptr) return false;
    smf_track_add_event_pulses(smf_get_track_by_number(smf, e.track), event, e.tick);
  }
  const bool ok = smf_save(smf, path.c_str()) == 0;
  smf_delete(smf);
  return ok;
}

}  // namespace vesk::render::test
