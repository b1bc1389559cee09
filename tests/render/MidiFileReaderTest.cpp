// Reading Standard MIDI Files: the tempo map, merging of tracks, rounding to the sample, the
// messages kept, and files that must be refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "MidiFileReader.h"
#include "MidiFileWriter.h"

namespace vesk::render {
namespace {

using test::Chunk;
using test::SmfEvent;
using test::TempoEvent;
using test::WriteMidiFile;

// Each test gets its own scratch folder. Its name carries the process id and the test's name, so
// tests running at once, in one process or in several, never write to the same files.
class MidiFileReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() /
           ("vesk-midi-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
  }
  // TearDown runs even after a failed ASSERT, so the folder and every file a test wrote are
  // removed either way.
  void TearDown() override { std::filesystem::remove_all(mDir); }
  // Valid only after SetUp has set mDir; joins a bare file name onto the test's folder.
  std::string Path(const char* name) const { return (mDir / name).string(); }

  std::filesystem::path mDir;
};

// 480 pulses per quarter. 120 BPM (500000 µs) until pulse 960, i.e. 1.0 s; 60 BPM after it, so a
// quarter lasts 1.0 s from there on. The tempo lives in track 1, the notes in tracks 2 and 3.
const std::vector<SmfEvent> kTempoChangeSong = {
  {1, 0, TempoEvent(500000)},
  {1, 960, TempoEvent(1000000)},
  {2, 480, {0x90, 45, 100}},    // 0.5 s
  {3, 700, {0x91, 50, 5}},      // 0.729166... s, other track and channel
  {2, 1440, {0x80, 45, 0}},     // 1.0 s + 480 pulses at 60 BPM = 2.0 s
  {3, 1512, {0x81, 50, 0}},     // 1.0 s + 552 pulses = 2.15 s
  {2, 2400, {0xE0, 0x00, 0x60}},  // 1.0 s + 3 quarters = 4.0 s, pitch wheel
};

// Expected frames for one sample rate. Tempo events take no place here because the reader keeps no
// message for them.
struct TimingCase {
  double rate;
  std::vector<int64_t> frames;  // frame of each kept message, in time order
};

// At 120 BPM and 480 pulses per quarter, a pulse is 0.5/480 s. Pulse 700 is therefore 0.729166 s,
// which is 32156.25 frames at 44100 and rounds to 32156. At 48000 it is exactly 35000. Past pulse
// 960 the 60 BPM segment adds 1/480 s per pulse: pulse 1512 is 1.0 + 552/480 = 2.15 s, or 94815
// frames at 44100.
TEST_F(MidiFileReaderTest, TempoMapAndTracksMergeToExactFrames) {
  ASSERT_TRUE(WriteMidiFile(Path("song.mid"), 480, kTempoChangeSong));
  const TimingCase cases[] = {
    {44100.0, {22050, 32156, 88200, 94815, 176400}},  // 0.729166 s × 44100 = 32156.25
    {48000.0, {24000, 35000, 96000, 103200, 192000}},
  };
  // The same file is read once for each rate, so the frames come from the tempo map in seconds,
  // not from a rate stored in the file.
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.rate);
    Score score;
    std::string error;
    ASSERT_TRUE(ReadMidiFile(Path("song.mid"), c.rate, score, error)) << error;
    // Seven events go in and five messages come out: the two tempo events are not kept.
    ASSERT_EQ(score.midi.size(), c.frames.size());
    for (size_t i = 0; i < c.frames.size(); ++i) EXPECT_EQ(score.midi[i].frame, c.frames[i]) << "message " << i;
    // Message 1 comes from track 3 and falls between two track-2 messages. This shows the tracks
    // are merged by time, and that the channel nibble and the small velocity pass through
    // unchanged.
    EXPECT_EQ(score.midi[1].bytes.status, 0x91);
    EXPECT_EQ(score.midi[1].bytes.data2, 5);
    // lastEventFrame is the last message's own frame; no tail is added.
    EXPECT_EQ(score.lastEventFrame, c.frames.back());
  }
}

// At 96 pulses per quarter and 120 BPM one pulse is 229.6875 frames at 44100 Hz: frames are
// rounded, not truncated, and the error never accumulates.
TEST_F(MidiFileReaderTest, FramesAreRoundedSecondsTimesRate) {
  ASSERT_TRUE(WriteMidiFile(Path("fine.mid"), 96,
                            {{1, 1, {0x90, 40, 64}}, {1, 3, {0x80, 40, 0}}, {1, 96 * 1000 + 1, {0x90, 41, 64}}}));
  Score score;
  std::string error;
  ASSERT_TRUE(ReadMidiFile(Path("fine.mid"), 44100.0, score, error)) << error;
  // If each pulse were rounded to 230 frames and the rounding summed, the last message would land
  // at 96001 × 230 = 22080230. The exact 500 s plus 229.6875 gives 22050230.
  ASSERT_EQ(score.midi.size(), 3u);
  EXPECT_EQ(score.midi[0].frame, 230);       // 229.6875
  EXPECT_EQ(score.midi[1].frame, 689);       // 689.0625
  EXPECT_EQ(score.midi[2].frame, 22050230);  // 500 s + 229.6875
}

// Only note-on, note-off and pitch wheel, on any channel, survive. Control change, program change,
// both pressures and the text meta event are dropped, and a note-on of velocity 0 is not rewritten
// as a note-off.
TEST_F(MidiFileReaderTest, KeepsOnlyNotesAndPitchWheel) {
  ASSERT_TRUE(WriteMidiFile(Path("mixed.mid"), 480,
                            {{1, 0, {0xB0, 7, 100}},         // control change
                             {1, 0, {0xC0, 5}},              // program change
                             {1, 10, {0x90, 60, 0}},         // note-on with velocity 0: kept as it is
                             {1, 20, {0xA0, 60, 30}},        // polyphonic pressure
                             {1, 30, {0xD0, 30}},            // channel pressure
                             {1, 40, {0xEF, 0x7F, 0x7F}},    // pitch wheel, channel 16
                             {1, 50, {0xFF, 0x01, 0x02, 'h', 'i'}},  // text
                             {1, 60, {0x8F, 61, 64}}}));
  Score score;
  std::string error;
  ASSERT_TRUE(ReadMidiFile(Path("mixed.mid"), 48000.0, score, error)) << error;
  ASSERT_EQ(score.midi.size(), 3u);
  EXPECT_EQ(score.midi[0].bytes.status, 0x90);
  EXPECT_EQ(score.midi[0].bytes.data2, 0);
  EXPECT_EQ(score.midi[1].bytes.status, 0xEF);
  EXPECT_EQ(score.midi[1].bytes.data1, 0x7F);
  EXPECT_EQ(score.midi[1].bytes.data2, 0x7F);
  EXPECT_EQ(score.midi[2].bytes.status, 0x8F);
}

// Binary mode keeps every byte as written, so byte offsets into the result match the file.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Turns each pair of hex digits into one byte. An odd trailing digit is dropped by the i + 1
// bound, and a non-hex pair makes std::stoi throw.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Each case must fail and leave the score untouched. Its error must also name the file and fit on
// one line.
TEST_F(MidiFileReaderTest, RefusesWhatIsNoMidiFile) {
  ASSERT_TRUE(WriteMidiFile(Path("good.mid"), 480, kTempoChangeSong));
  const std::string good = ReadBytes(Path("good.mid"));
  // Guarantees the header bytes and the first track's opening bytes that the cases below overwrite
  // are present.
  ASSERT_GT(good.size(), 40u);
  std::string smpte = good;
  smpte[12] = static_cast<char>(0xE7);  // division: 25 frames per second instead of pulses per quarter
  std::string badStatus = good;
  // The first track's first event (after "MTrk", length and a delta time of 0) gets a data byte
  // where a status byte must be.
  badStatus[14 + 8 + 1] = 0x10;


  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
    {"end of track whose length runs past its chunk", FromHex("4d546864000000060001000201e04d54726b0000001900ff510307a1200aff5804040218080aed030102f7"
                                  "00ff2f0f4d54726b0000001e8360902d6414b007648148e000408204802d000a902f050a470000ff2f00")},
    {"empty", ""},
    {"text", "this is not a MIDI file at all, just some words\n"},
    {"header only", good.substr(0, 14)},
    {"truncated track", good.substr(0, good.size() - 7)},
    {"wrong chunk length", std::string("MThd\0\0\0\x09", 8) + good.substr(8)},
    {"smpte division", smpte},
    {"bad status byte", badStatus},
  };
  // Every case reuses bad.mid and overwrites it completely.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner scope closes the stream, so the bytes are on disk before ReadMidiFile opens the
      // file.
      std::ofstream out(Path("bad.mid"), std::ios::binary);
      out << c.bytes;
    }
    Score score;
    // A sentinel message. Finding it alone afterwards proves that a refused file adds nothing and
    // clears nothing.
    score.midi.push_back({7, {0x90, 1, 1}});
    std::string error;
    EXPECT_FALSE(ReadMidiFile(Path("bad.mid"), 44100.0, score, error));
    EXPECT_NE(error.find("bad.mid"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    ASSERT_EQ(score.midi.size(), 1u);  // the score is left as it was
  }
}

// Files around the tracks that real files carry: each must play exactly as the clean file.
TEST_F(MidiFileReaderTest, PlaysFilesWithOddChunksAsTheCleanFile) {
  // Each case wraps the same three tracks in something a strict reader might reject; all must give
  // the clean file's frames and statuses.
  ASSERT_TRUE(WriteMidiFile(Path("good.mid"), 480, kTempoChangeSong));
  const std::string good = ReadBytes(Path("good.mid"));
  // The header is the 14 bytes of "MThd", its 4-byte length and a 6-byte body; everything after it
  // is track chunks.
  const std::string header = good.substr(0, 14), tracks = good.substr(14);
  // Byte 11 is the low byte of the 16-bit track count.
  ASSERT_EQ(header[11], 3);  // three tracks
  std::string tooManyTracks = good;
  tooManyTracks[11] = 7;
  // The header body is grown by two zero bytes, so a reader has to skip header bytes it does not
  // know instead of assuming six.
  std::string longHeader = Chunk("MThd", header.substr(8) + std::string("\0\0", 2)) + tracks;
  // An unknown chunk between the first and the second track.
  const size_t secondTrack = 14 + 8 + ((static_cast<unsigned char>(good[20]) << 8) | static_cast<unsigned char>(good[21]));
  ASSERT_EQ(good.substr(secondTrack, 4), "MTrk");
  std::string alienChunk = good.substr(0, secondTrack) + Chunk("XFIH", "vendor data") + good.substr(secondTrack);
  // A 0xA0 message is dropped like any polyphonic pressure, so the last track simply ends with its
  // chunk and loses no note.
  std::string noEndOfTrack = good;  // the last track's FF 2F 00 becomes polyphonic pressure
  noEndOfTrack[noEndOfTrack.size() - 3] = static_cast<char>(0xA0);

  Score expected;
  std::string error;
  // The clean file's messages are the reference every odd file is compared with.
  ASSERT_TRUE(ReadMidiFile(Path("good.mid"), 44100.0, expected, error)) << error;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
    {"three bytes of junk after the last track", good + "\r\n\x1a"},
    {"junk after the last track whose length runs past the end", good + "JUNK\xff\xff\xff\xff tail"},
    {"a second header after the last track", good + header},
    {"header counts more tracks than the file holds", tooManyTracks},
    {"header longer than six bytes", longHeader},
    {"an unknown chunk between tracks", alienChunk},
    {"a track without an end-of-track event", noEndOfTrack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream is flushed and closed at the end of the statement, before the read
    // below.
    std::ofstream(Path("odd.mid"), std::ios::binary) << c.bytes;
    Score score;
    ASSERT_TRUE(ReadMidiFile(Path("odd.mid"), 44100.0, score, error)) << error;
    // Frames and status bytes are compared; the data bytes are not.
    ASSERT_EQ(score.midi.size(), expected.midi.size());
    for (size_t i = 0; i < score.midi.size(); ++i) {
      EXPECT_EQ(score.midi[i].frame, expected.midi[i].frame) << i;
      EXPECT_EQ(score.midi[i].bytes.status, expected.midi[i].bytes.status) << i;
    }
  }
}

// Only the substring in each case has to appear, so a message may carry more detail around it.
TEST_F(MidiFileReaderTest, SaysWhyAFileCannotBePlayed) {
  ASSERT_TRUE(WriteMidiFile(Path("good.mid"), 480, kTempoChangeSong));
  const std::string good = ReadBytes(Path("good.mid"));
  // Copies the clean file and replaces one byte, leaving the original free for the other cases.
  auto withHeader = [&](int at, unsigned char value) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(value);
    return bytes;
  };
  // As a signed byte 0xE3 is -29, a SMPTE rate. Byte 13 then gives the ticks per frame, checked in
  // the first message below.
  std::string drop = withHeader(12, 0xE3);  // -29: 29.97 drop-frame
  drop[13] = 80;
  struct Case {
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
    {drop, "odd.mid is timed in SMPTE frames (29 frames per second, 80 ticks per frame), which this renderer cannot place in time"},
    {withHeader(9, 2), "odd.mid is a format 2 file (independent patterns)"},
    {withHeader(9, 3), "odd.mid is not a valid MIDI file: its format is 3, not 0, 1 or 2"},
    {withHeader(12, 0) .substr(0, 12) + std::string("\0\0", 2) + good.substr(14), "its time division is 0 pulses per quarter note"},
    {good.substr(0, 14) + Chunk("XFIH", "no track here"), "odd.mid is not a valid MIDI file: it holds no track"},
    {good.substr(0, good.size() - 7), "odd.mid is not a valid MIDI file: track 3 (at byte"},
    {good.substr(0, 10), "its header is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::ofstream(Path("odd.mid"), std::ios::binary) << c.bytes;
    Score score;
    std::string error;
    EXPECT_FALSE(ReadMidiFile(Path("odd.mid"), 44100.0, score, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// A selection of 0 means any track or any channel. Track numbers count from 1, and channel numbers
// are the status's low nibble plus 1, so {0, 2} picks the 0x91 and 0x81 messages.
TEST_F(MidiFileReaderTest, SelectsOneTrackOrOneChannel) {
  ASSERT_TRUE(WriteMidiFile(Path("song.mid"), 480, kTempoChangeSong));
  struct Case {
    MidiSelection selection;
    std::vector<uint8_t> statuses;
  };
  const Case cases[] = {
    {{0, 0}, {0x90, 0x91, 0x80, 0x81, 0xE0}},
    {{2, 0}, {0x90, 0x80, 0xE0}},
    {{3, 0}, {0x91, 0x81}},
    {{0, 2}, {0x91, 0x81}},
    {{2, 1}, {0x90, 0x80, 0xE0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selection.track) + "/" + std::to_string(c.selection.channel));
    Score score;
    MidiFileInfo info;
    std::string error;
    ASSERT_TRUE(ReadMidiFile(Path("song.mid"), 44100.0, c.selection, score, info, error)) << error;
    std::vector<uint8_t> statuses;
    for (const TimedMidi& m : score.midi) statuses.push_back(m.bytes.status);
    EXPECT_EQ(statuses, c.statuses);
    // Track 3 alone would end at 94815, yet lastEventFrame stays at the whole song's last message,
    // so every selection renders for the same length.
    EXPECT_EQ(score.lastEventFrame, 176400);  // the song's last message, whatever part plays
    EXPECT_EQ(info.tracks, 3);
    // Track 1 holds only tempo events, so it is not among the tracks with notes.
    EXPECT_EQ(info.tracksWithNotes, (std::vector<int>{2, 3}));
    EXPECT_EQ(info.channelsWithNotes, (std::vector<int>{1, 2}));
  }

  struct Refusal {
    MidiSelection selection;
    const char* says;
  };
  // Each refusal's error describes what the file does offer, so the user can choose again.
  const Refusal refusals[] = {
    {{4, 0}, "song.mid has no track 4 (it has 3 tracks)"},
    {{1, 0}, "song.mid has nothing to play in track 1 (notes are on channels 1 and 2, in tracks 2 and 3)"},
    {{0, 10}, "song.mid has nothing to play on channel 10 (notes"},
    {{3, 1}, "song.mid has nothing to play in track 3 on channel 1"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.says);
    Score score;
    MidiFileInfo info;
    std::string error;
    EXPECT_FALSE(ReadMidiFile(Path("song.mid"), 44100.0, r.selection, score, info, error));
    EXPECT_NE(error.find(r.says), std::string::npos) << error;
    EXPECT_TRUE(score.midi.empty());
  }
}

// A format 1 file at 96 pulses per quarter note (120 BPM unless a tempo event says otherwise: a
// quarter is 22050 frames at 44100 Hz), one track chunk for each body given in hex.
std::string Song(const std::vector<std::string>& trackBodies) {
  // The track count is written as a zero high byte and a low byte, so Song handles fewer than 256
  // bodies.
  std::string file = FromHex("4d546864000000060001");
  file += static_cast<char>(0);
  file += static_cast<char>(trackBodies.size());
  file += FromHex("0060");
  for (const std::string& body : trackBodies) file += Chunk("MTrk", FromHex(body));
  return file;
}

// The expected frame and the three bytes of one kept message.
struct Message {
  int64_t frame;
  MidiBytes bytes;
};

// Compares all three bytes. The test below uses it through EXPECT_TRUE because MidiBytes has no
// equality operator of its own here.
bool operator==(const MidiBytes& a, const MidiBytes& b) {
  return a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2;
}

// Files that real sequencers write, and files crafted to trip a careless reader; each plays, and
// always the same way.
TEST_F(MidiFileReaderTest, PlaysWhatEveryTrackHoldsAtItsTime) {
  // Past 127 bytes the meta event's length needs a two-byte variable-length number, which is the
  // path this case tests.
  const std::string longText = "ff018100" + std::string(256, '6');  // a text event of 128 bytes
  struct Case {
    const char* name;
    std::vector<std::string> tracks;
    std::vector<Message> messages;
  };
  // A delta of 0x60 is 96 pulses, one quarter, or 22050 frames at the default tempo. A tempo event
  // that applies doubles that quarter to 44100.
  const Case cases[] = {
    {"a header and one empty track, 22 bytes", {""}, {}},
    {"a tempo event shorter than three bytes is ignored", {"00ff5100" "60903c64" "00ff2f00"}, {{22050, {0x90, 60, 100}}}},
    {"a tempo event of four bytes is ignored", {"00ff5104000f4240" "60903c64"}, {{22050, {0x90, 60, 100}}}},
    {"a tempo of 0 is ignored", {"00ff5103000000" "60903c64"}, {{22050, {0x90, 60, 100}}}},
    {"a tempo event of three bytes applies", {"00ff51030f4240" "60903c64"}, {{44100, {0x90, 60, 100}}}},
    {"a tempo in a later track times the earlier tracks",
     {"60903c64" "00ff2f00", "00ff51030f4240" "00ff2f00"}, {{44100, {0x90, 60, 100}}}},
    {"F7 escapes are skipped", {"00f703f8fafc" "60903c64"}, {{22050, {0x90, 60, 100}}}},
    {"running status goes on after system exclusive",
     {"00903c64" "00f00543121314f7" "603c00"}, {{0, {0x90, 60, 100}}, {22050, {0x90, 60, 0}}}},
    {"running status goes on after a meta event",
     {"00e00040" "00ff0103616263" "600050"}, {{0, {0xE0, 0, 0x40}}, {22050, {0xE0, 0, 0x50}}}},
    {"a meta event longer than 127 bytes", {"00" + longText + "60903c64"}, {{22050, {0x90, 60, 100}}}},
    {"a track without an end-of-track event ends with its chunk", {"60903c64"}, {{22050, {0x90, 60, 100}}}},
    {"bytes after the end-of-track event are not read", {"60903c64" "00ff2f00" "0090"}, {{22050, {0x90, 60, 100}}}},
    {"system real-time bytes are stepped over", {"00f8" "00f23040" "60903c64"}, {{22050, {0x90, 60, 100}}}},
    {"equal times: the lower track first", {"30913d64" "30813d00", "30903c64" "8110803c00"},
     {{11025, {0x91, 61, 100}}, {11025, {0x90, 60, 100}}, {22050, {0x81, 61, 0}}, {44100, {0x80, 60, 0}}}},
    // 8 pulses are 1837.5 frames and 56 pulses 12862.5: exactly halfway. Such a message goes where
    // the tempo segments summed in seconds land (up, then down), where renders have always put it.
    {"halfway between two frames", {"08903c64" "30803c00"}, {{1838, {0x90, 60, 100}}, {12862, {0x80, 60, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(Path("crafted.mid"), std::ios::binary) << Song(c.tracks);
    // Each file is read twice, and both reads must agree, so no state from one read can carry into
    // the next.
    for (int run = 0; run < 2; ++run) {
      Score score;
      std::string error;
      ASSERT_TRUE(ReadMidiFile(Path("crafted.mid"), 44100.0, score, error)) << error;
      ASSERT_EQ(score.midi.size(), c.messages.size());
      for (size_t i = 0; i < c.messages.size(); ++i) {
        EXPECT_EQ(score.midi[i].frame, c.messages[i].frame) << i;
        EXPECT_TRUE(score.midi[i].bytes == c.messages[i].bytes) << i;
      }
      // An empty file gives a lastEventFrame of 0.
      EXPECT_EQ(score.lastEventFrame, c.messages.empty() ? 0 : c.messages.back().frame);
    }
  }
  // 22 bytes are the 14-byte header plus the 8-byte chunk header of an empty track, which is why
  // events start at byte 22.
  EXPECT_EQ(Song({""}).size(), 22u);
}

// The whole error is compared, byte offset included, so a change in the reader's wording or
// offsets shows up here.
TEST_F(MidiFileReaderTest, RefusesAMalformedEventSayingWhereItIs) {
  // The first event of the only track starts at byte 22.
  struct Case {
    const char* name;
    std::string track;
    const char* says;
  };
  const Case cases[] = {
    {"no running status yet", "003c64", "track 1 has a data byte where an event must start (at byte 23)"},
    {"a status byte in a note", "00903c90", "track 1 has a status byte inside a message (at byte 25)"},
    {"a five-byte delta time", "8080808000903c64", "track 1 has a number longer than four bytes (at byte 22)"},
    {"a meta event longer than its chunk", "00ff0110616263", "track 1 has an event that runs past the end of its chunk (at byte 23)"},
    {"system exclusive longer than its chunk", "00f0204344", "track 1 has an event that runs past the end of its chunk (at byte 23)"},
    {"a note cut short", "00903c", "track 1 has an event that runs past the end of its chunk (at byte 23)"},
    {"a delta time and no event", "00903c6400", "track 1 has an event that runs past the end of its chunk (at byte 27)"},
    {"a delta time cut short", "00903c6481", "track 1 has an event that runs past the end of its chunk (at byte 26)"},
    {"an undefined status byte", "00f4", "track 1 has an unknown status byte 0xF4 (at byte 23)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(Path("bad.mid"), std::ios::binary) << Song({c.track});
    Score score;
    // A sentinel that must still be the only message after the refusal.
    score.midi.push_back({7, {0x90, 1, 1}});
    std::string error;
    EXPECT_FALSE(ReadMidiFile(Path("bad.mid"), 44100.0, score, error));
    EXPECT_EQ(error, Path("bad.mid") + " is not a valid MIDI file: " + c.says);
    EXPECT_EQ(score.midi.size(), 1u);
  }
}

// A part that plays nothing is refused, whatever else it holds: real files send a pitch-wheel
// reset on every channel.
TEST_F(MidiFileReaderTest, ASelectionMustKeepANote) {
  // Track 3 has only a note-on of velocity 0 and a note-off, on channel 5, so it plays nothing.
  // Track 2 holds the real notes, on channels 1 and 3.
  std::vector<SmfEvent> song = {
    {1, 0, TempoEvent(500000)},
    {2, 0, {0x90, 40, 100}}, {2, 0, {0x92, 52, 90}}, {2, 240, {0x80, 40, 0}}, {2, 240, {0x92, 52, 0}},
    {3, 0, {0x94, 60, 0}}, {3, 120, {0x84, 60, 64}},  // only a note-on of velocity 0 and a note-off
  };
  // A pitch-wheel reset on each of the 16 channels in track 2 means every channel carries a
  // message. Only notes decide whether a selection plays.
  for (uint8_t channel = 0; channel < 16; ++channel) song.push_back({2, 0, {static_cast<uint8_t>(0xE0 | channel), 0, 0x40}});
  ASSERT_TRUE(WriteMidiFile(Path("song.mid"), 480, song));

  struct Case {
    MidiSelection selection;
    std::vector<int> selectedChannels;  // empty: refused
    const char* says;
  };
  const Case cases[] = {
    {{0, 0}, {1, 3}, ""},
    {{2, 0}, {1, 3}, ""},
    {{2, 3}, {3}, ""},
    {{0, 4}, {}, "song.mid has nothing to play on channel 4 (notes are on channels 1 and 3, in track 2)"},
    {{1, 0}, {}, "song.mid has nothing to play in track 1 (notes are on channels 1 and 3, in track 2)"},
    {{3, 0}, {}, "song.mid has nothing to play in track 3 (notes"},
    {{0, 5}, {}, "song.mid has nothing to play on channel 5 (notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selection.track) + "/" + std::to_string(c.selection.channel));
    Score score;
    MidiFileInfo info;
    std::string error;
    const bool read = ReadMidiFile(Path("song.mid"), 44100.0, c.selection, score, info, error);
    // Reading succeeds exactly when the case expects channels; otherwise the error is checked and
    // the score must stay empty.
    EXPECT_EQ(read, !c.selectedChannels.empty()) << error;
    if (read) {
      EXPECT_EQ(info.selectedChannelsWithNotes, c.selectedChannels);
      EXPECT_EQ(info.channelsWithNotes, (std::vector<int>{1, 3}));
      EXPECT_EQ(info.tracksWithNotes, (std::vector<int>{2}));
    } else {
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
      EXPECT_TRUE(score.midi.empty());
    }
  }
}

// A missing file and a folder are both refused. The rfind from position 0 requires the error to
// begin with "cannot read", the path and a colon.
TEST_F(MidiFileReaderTest, RefusesMissingFilesAndFolders) {
  for (const std::string& path : {Path("missing.mid"), mDir.string()}) {
    SCOPED_TRACE(path);
    Score score;
    std::string error;
    EXPECT_FALSE(ReadMidiFile(path, 44100.0, score, error));
    EXPECT_EQ(error.rfind("cannot read " + path + ": ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace vesk::render
