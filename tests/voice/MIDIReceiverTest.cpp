// MIDIReceiverTest.cpp — last-note priority, message timing across blocks, filtering and the pitch wheel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocationCounter.h"
#include "MIDIReceiver.h"

namespace {

// What a slot saw: the signal, its arguments, and the receiver's fields while it ran.
struct Event {
  char kind;  // '+' noteOn, '-' noteOff
  int note;
  int velocity;
  int sampleInBlock;  // which advance of the block emitted it (0-based)
  int lastNoteBefore;
  bool operator==(const Event& o) const {
    return kind == o.kind && note == o.note && velocity == o.velocity;
  }
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << e.kind << "(" << e.note << ", " << e.velocity << ")";
}

// A receiver with both signals recorded, and the plug-in's calls in short.
struct Player {
  Player() {
    receiver.noteOn.connect(this, &Player::onNoteOn);
    receiver.noteOff.connect(this, &Player::onNoteOff);
  }
  Player(const Player&) = delete;
  void onNoteOn(int note, int velocity) { record('+', note, velocity); }
  void onNoteOff(int note, int velocity) { record('-', note, velocity); }
  void record(char kind, int note, int velocity) {
    events.push_back({kind, note, velocity, receiver.mOffset, receiver.mLastNoteNumber});
  }

  void send(int status, int data1, int data2, int offset = 0) {
    receiver.onMessageReceived(IMidiMsg(offset, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                                        static_cast<uint8_t>(data2)));
  }
  void press(int note, int velocity, int channel = 0, int offset = 0) { send(0x90 | channel, note, velocity, offset); }
  void release(int note, int channel = 0, int offset = 0) { send(0x80 | channel, note, 64, offset); }
  // One block: advance per sample, then endBlock.
  void block(int length) {
    for (int i = 0; i < length; ++i) receiver.advance();
    receiver.endBlock(length);
  }
  std::vector<Event> take() {
    std::vector<Event> taken;
    taken.swap(events);
    return taken;
  }

  MIDIReceiver receiver;
  std::vector<Event> events;
};

struct Receiver : testing::Test, Player {};

double frequencyOf(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

constexpr int A = 57, B = 60, C = 64;

}  // namespace

TEST_F(Receiver, InitialState) {
  EXPECT_EQ(receiver.mLastVelocity, -1);
  EXPECT_EQ(receiver.mLastFrequency, -1.0);
  EXPECT_EQ(receiver.mLastNoteNumber, -1);
  EXPECT_EQ(receiver.mPitchBend, 0.0);
  EXPECT_EQ(receiver.mOffset, 0);
  EXPECT_EQ(receiver.mMidiQueue.GetSize(), 512);
  EXPECT_GE(receiver.mNotes.capacity(), 128u);
}

// Last-note priority as seen from the signals, with the fields afterwards.
TEST_F(Receiver, LastNotePriority) {
  struct Step { bool down; int note; int velocity; };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Event> want;
    int lastNote, lastVelocity;
  };
  const Case cases[] = {
      {"re-sounded note takes the last velocity",
       {{true, A, 40}, {true, B, 90}, {false, B, 0}},
       {{'+', A, 40, 0, 0}, {'+', B, 90, 0, 0}, {'-', B, 90, 0, 0}, {'+', A, 90, 0, 0}},
       A, 90},
      {"releasing a note that is not sounding is silent",
       {{true, A, 10}, {true, B, 20}, {true, C, 30}, {false, B, 0}, {false, C, 0}},
       {{'+', A, 10, 0, 0}, {'+', B, 20, 0, 0}, {'+', C, 30, 0, 0}, {'-', C, 30, 0, 0}, {'+', A, 30, 0, 0}},
       A, 30},
      {"last key released keeps the pitch",
       {{true, A, 100}, {false, A, 0}},
       {{'+', A, 100, 0, 0}, {'-', A, 100, 0, 0}},
       A, 100},
      {"velocity 0 is a release",
       {{true, B, 70}, {true, B + 1, 0}, {true, A, 0}, {true, B, 0}},
       {{'+', B, 70, 0, 0}, {'-', B, 70, 0, 0}},
       B, 70},
      {"second note-on of a held key is ignored",
       {{true, A, 50}, {true, A, 120}},
       {{'+', A, 50, 0, 0}},
       A, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player r;
    int offset = 0;
    for (const Step& s : c.steps) {
      if (s.down) r.press(s.note, s.velocity, 0, offset++);
      else r.release(s.note, 0, offset++);
    }
    r.block(64);
    EXPECT_EQ(r.events, c.want);
    EXPECT_EQ(r.receiver.mLastNoteNumber, c.lastNote);
    EXPECT_EQ(r.receiver.mLastVelocity, c.lastVelocity);
    EXPECT_DOUBLE_EQ(r.receiver.mLastFrequency, frequencyOf(c.lastNote));
  }
}

// The noteOn slot runs while the fields still describe the previous note.
TEST_F(Receiver, SlotSeesThePreviousNote) {
  press(A, 40);
  press(B, 90, 0, 1);
  block(4);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].lastNoteBefore, -1);
  EXPECT_EQ(events[1].lastNoteBefore, A);
}

TEST_F(Receiver, NoteFrequencies) {
  struct Case { int note; double hz; };
  const Case cases[] = {
      {69, 440.0}, {57, 220.0}, {81, 880.0},
      {0, 440.0 * std::pow(2.0, -69.0 / 12.0)},  // about 8.18 Hz
      {127, 440.0 * std::pow(2.0, 58.0 / 12.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    press(c.note, 100);
    block(1);
    EXPECT_NEAR(receiver.mLastFrequency, c.hz, c.hz * 1e-15);
    release(c.note);
    block(1);
  }
  EXPECT_NEAR(receiver.mLastFrequency, 440.0 * std::pow(2.0, 58.0 / 12.0), 1e-10);  // kept after release
}

TEST_F(Receiver, PitchWheel) {
  struct Case { int lsb, msb; double bend; };
  const Case cases[] = {{0, 64, 0.0}, {0, 0, -1.0}, {127, 127, 8191.0 / 8192.0}, {1, 64, 1.0 / 8192.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lsb << ", " << c.msb);
    send(0xE5, c.lsb, c.msb);
    block(1);
    EXPECT_EQ(receiver.mPitchBend, c.bend);  // exact: integers over a power of two
  }
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(receiver.mLastVelocity, -1);
}

// All sixteen channels share one key table.
TEST_F(Receiver, ChannelsShareOneKeyTable) {
  press(A, 80, 3);
  press(A, 99, 9);  // same key: ignored
  release(A, 15);   // releases it from any channel
  block(8);
  const std::vector<Event> want{{'+', A, 80, 0, 0}, {'-', A, 80, 0, 0}};
  EXPECT_EQ(events, want);
  EXPECT_TRUE(receiver.mNotes.empty());
}

TEST_F(Receiver, OtherMessagesAreDropped) {
  press(A, 80);
  send(0xB0, 123, 0);  // all notes off
  send(0xB0, 120, 0);  // all sound off
  send(0xA0, A, 10);   // poly pressure
  send(0xD0, 10, 0);   // channel pressure
  send(0xC0, 5, 0);    // program change
  send(0xF8, 0, 0);    // clock
  send(0x40, 0, 0);    // a data byte as status
  EXPECT_EQ(receiver.mMidiQueue.ToDo(), 1);
  block(8);
  EXPECT_TRUE(receiver.mKeyStatus[A]);  // still held: its note-off never came
}

// Notes 128 and above (possible in the byte, never valid MIDI) change nothing.
TEST_F(Receiver, HighNoteNumbersChangeNothing) {
  press(A, 30);
  send(0x90, 128, 100);
  send(0x90, 255, 100);
  send(0x80, 200, 0);
  send(0x90, 128 + A, 0);
  block(4);
  const std::vector<Event> want{{'+', A, 30, 0, 0}};
  EXPECT_EQ(events, want);
  EXPECT_EQ(receiver.mLastVelocity, 30);
  EXPECT_TRUE(receiver.mMidiQueue.Empty());
}

// A message at offset k is handled by the (k+1)-th advance; later ones wait for their block.
TEST_F(Receiver, MessagesAcrossBlockEnds) {
  press(A, 50, 0, 5);
  press(B, 60, 0, 64 + 3);        // next block, sample 3
  press(C, 70, 0, 2 * 64 + 63);   // the block after, last sample
  block(64);
  block(64);
  block(64);
  const std::vector<Event> got = take();
  ASSERT_EQ(got.size(), 3u);
  // sampleInBlock is mOffset while the slot runs: not yet counted for this sample.
  EXPECT_EQ(got[0].sampleInBlock, 5);
  EXPECT_EQ(got[1].sampleInBlock, 3);
  EXPECT_EQ(got[2].sampleInBlock, 63);
  EXPECT_TRUE(receiver.mMidiQueue.Empty());
}

TEST_F(Receiver, LateAndNegativeOffsetsAreHandledNext) {
  for (int i = 0; i < 10; ++i) receiver.advance();
  press(A, 50, 0, 3);   // already behind the counter
  press(B, 60, 0, -7);  // negative
  receiver.advance();
  const std::vector<Event> want{{'+', B, 60, 0, 0}, {'+', A, 50, 0, 0}};  // ascending offset order
  EXPECT_EQ(events, want);
  EXPECT_EQ(events[0].sampleInBlock, 10);
}

TEST_F(Receiver, EqualOffsetsKeepArrivalOrder) {
  press(A, 50, 0, 4);
  release(A, 0, 4);
  press(A, 60, 0, 4);
  block(8);
  const std::vector<Event> want{{'+', A, 50, 0, 0}, {'-', A, 50, 0, 0}, {'+', A, 60, 0, 0}};
  EXPECT_EQ(events, want);
}

TEST_F(Receiver, EmptyBlockStillFlushes) {
  press(A, 50, 0, 10);
  receiver.endBlock(0);
  block(16);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].sampleInBlock, 10);
}

// 2,000 messages in one block outgrow the 512-message buffer; none is lost and the order holds.
TEST_F(Receiver, ManyMessagesInOneBlock) {
  for (int i = 0; i < 1000; ++i) {
    press(i % 128, 1 + i % 127, 0, 1999 - 2 * i);  // arriving in descending offset order
    release(i % 128, 0, 1999 - 2 * i);
  }
  EXPECT_EQ(receiver.mMidiQueue.ToDo(), 2000);
  EXPECT_GE(receiver.mMidiQueue.GetSize(), 2000);
  block(2000);
  ASSERT_EQ(events.size(), 2000u);
  for (int i = 0; i < 1000; ++i) {
    const int source = 999 - i;  // the lowest offset was sent last
    SCOPED_TRACE(i);
    EXPECT_EQ(events[2 * i], (Event{'+', source % 128, 1 + source % 127, 0, 0}));
    EXPECT_EQ(events[2 * i + 1], (Event{'-', source % 128, 1 + source % 127, 0, 0}));
  }
}

// With room in the buffer and the note stack reserved, handling notes allocates nothing.
TEST_F(Receiver, PlayingAllocatesNothing) {
  events.reserve(1024);
  for (int n = 0; n < 128; ++n) press(n, 100, 0, n);
  for (int n = 0; n < 128; ++n) release(127 - n, 0, 128 + n);
  const allocation::Scope scope;
  for (int i = 0; i < 300; ++i) receiver.advance();
  receiver.endBlock(300);
  EXPECT_EQ(scope.allocations(), 0u);
  EXPECT_EQ(events.size(), 128u + 128u + 127u);  // each release of the top re-sounds the one below
}
