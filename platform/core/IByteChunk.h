// IByteChunk.h — a growable byte buffer for state, with little-endian put and checked get.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class IByteChunk {
public:
  // Appends the bytes of a trivially copyable value in the machine's (little-endian) order.
  template <class T>
  void Put(const T& value) { PutBytes(&value, sizeof(T)); }
  void PutBytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + size);
  }

  // Reads a value at startPos; returns the position after it, or -1 when the chunk is too short
  // (value left untouched).
  template <class T>
  int Get(T& value, int startPos) const {
    if (startPos < 0 || static_cast<size_t>(startPos) + sizeof(T) > mBytes.size()) return -1;
    std::memcpy(&value, mBytes.data() + startPos, sizeof(T));
    return startPos + static_cast<int>(sizeof(T));
  }

  int Size() const { return static_cast<int>(mBytes.size()); }
  uint8_t* GetData() { return mBytes.data(); }
  void Resize(int size) { mBytes.resize(size > 0 ? static_cast<size_t>(size) : 0); }

private:
  std::vector<uint8_t> mBytes;
};

static_assert(sizeof(double) == 8, "state stores 64-bit doubles");
