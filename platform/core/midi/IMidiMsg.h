// IMidiMsg.h — one short MIDI message with its sample offset inside the block.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

struct IMidiMsg {
  enum EStatusMsg {
    kNone = 0,
    kNoteOff = 8,
    kNoteOn = 9,
    kPolyAftertouch = 10,
    kControlChange = 11,
    kProgramChange = 12,
    kChannelAftertouch = 13,
    kPitchWheel = 14,
  };

  int mOffset = 0;      // samples from the start of the block
  uint8_t mStatus = 0;  // status byte: type in the upper four bits, channel in the lower four
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;

  IMidiMsg() = default;
  IMidiMsg(int offset, uint8_t status, uint8_t data1, uint8_t data2)
    : mOffset(offset), mStatus(status), mData1(data1), mData2(data2) {}

  // The message type for status bytes 0x80…0xEF; kNone for data bytes and system messages.
  EStatusMsg StatusMsg() const {
    const unsigned type = mStatus >> 4;
    return type >= kNoteOff && type <= kPitchWheel ? static_cast<EStatusMsg>(type) : kNone;
  }

  void MakeNoteOnMsg(int noteNumber, int velocity, int offset, int channel = 0) {
    Set(offset, 0x90, channel, noteNumber, velocity);
  }
  void MakeNoteOffMsg(int noteNumber, int offset, int channel = 0) {
    Set(offset, 0x80, channel, noteNumber, 0);
  }
  // value -1.0 … +1.0 (clamped); 14-bit, centre 8192.
  void MakePitchWheelMsg(double value, int channel = 0, int offset = 0) {
    const double clamped = std::clamp(std::isnan(value) ? 0.0 : value, -1.0, 1.0);
    const int bits = std::clamp(static_cast<int>(std::lround(clamped * 8192.0)) + 8192, 0, 16383);
    Set(offset, 0xE0, channel, bits & 0x7F, bits >> 7);
  }

private:
  void Set(int offset, int statusHigh, int channel, int data1, int data2) {
    mOffset = offset;
    mStatus = static_cast<uint8_t>(statusHigh | (channel & 0x0F));
    mData1 = static_cast<uint8_t>(data1 & 0x7F);
    mData2 = static_cast<uint8_t>(data2 & 0x7F);
  }
};
