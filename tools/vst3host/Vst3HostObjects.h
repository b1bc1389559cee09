// Vst3HostObjects.h — the objects a VST 3 host hands to a plug-in, built on our own declarations:
// a memory stream (IBStream), parameter changes (IParameterChanges, IParamValueQueue), an event
// list (IEventList), the host context (IHostApplication) and a component handler that records the
// edits it receives (IComponentHandler).
//
// They belong to the host code that makes them (on the stack or as members): addRef and release
// only count, so a test can check that a plug-in released everything it took. The parameter
// changes and the event list allocate only in their constructors and in Reserve: filling and
// reading them on the audio thread allocates nothing up to their capacities.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Vst3Util.h"

namespace vst3::host {

// Reference counting shared by the host objects: counts, never deletes.
class CountedObject {
public:
  CountedObject() = default;
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;
  uint32 AddRef() { return ++mRefCount; }
  uint32 Release() { return --mRefCount; }
  uint32 RefCount() const { return mRefCount.load(); }  // 1 while only the host holds it

private:
  std::atomic<uint32> mRefCount{1};
};

class MemoryStream : public CountedObject {
public:
  MemoryStream();
  explicit MemoryStream(std::vector<uint8_t> bytes);
  void* Interface() { return &mInterface; }

  const std::vector<uint8_t>& Bytes() const { return mBytes; }
  void Rewind() { mPos = 0; }
  int64 Position() const { return mPos; }

  tresult Read(void* buffer, int32 numBytes, int32* numBytesRead);
  tresult Write(const void* buffer, int32 numBytes, int32* numBytesWritten);
  tresult Seek(int64 pos, int32 mode, int64* result);

  // When set, a read hands out at most this many bytes per call (hosts may read in pieces).
  int32 mMaxBytesPerRead = 0;

private:
  InterfaceSlot<MemoryStream> mInterface;
  std::vector<uint8_t> mBytes;
  int64 mPos = 0;
};

class ParamValueQueue : public CountedObject {
public:
  explicit ParamValueQueue(int32 capacity = 64);
  void* Interface() { return &mInterface; }
  void Reset(ParamID id) { mId = id; mCount = 0; }
  ParamID Id() const { return mId; }
  int32 Count() const { return mCount; }
  // Appends a point; false when full.
  bool AddPoint(int32 sampleOffset, double value);
  tresult GetPoint(int32 index, int32* sampleOffset, double* value) const;

private:
  struct Point {
    int32 offset;
    double value;
  };
  InterfaceSlot<ParamValueQueue> mInterface;
  ParamID mId = kNoParamId;
  std::vector<Point> mPoints;  // capacity fixed at construction
  int32 mCount = 0;
};

class ParameterChanges : public CountedObject {
public:
  explicit ParameterChanges(int32 maxQueues = 32, int32 pointsPerQueue = 64);
  void* Interface() { return &mInterface; }
  void Clear() { mCount = 0; }
  int32 Count() const { return mCount; }
  // The queue of a parameter, made on first use in this block; null when all queues are taken.
  ParamValueQueue* Queue(ParamID id);
  ParamValueQueue* QueueAt(int32 index) { return index >= 0 && index < mCount ? mQueues[index].get() : nullptr; }
  // Adds one point to the parameter's queue; false when there is no room.
  bool AddChange(ParamID id, int32 sampleOffset, double value);

private:
  InterfaceSlot<ParameterChanges> mInterface;
  std::vector<std::unique_ptr<ParamValueQueue>> mQueues;
  int32 mCount = 0;
};

class EventList : public CountedObject {
public:
  explicit EventList(int32 capacity = 1024);
  void* Interface() { return &mInterface; }
  void Clear() { mCount = 0; }
  int32 Count() const { return mCount; }
  bool Add(const Event& event);
  const Event* At(int32 index) const { return index >= 0 && index < mCount ? &mEvents[index] : nullptr; }
  bool AddNoteOn(int32 offset, int16 pitch, float velocity, int16 channel = 0);
  bool AddNoteOff(int32 offset, int16 pitch, float velocity = 0.f, int16 channel = 0);

private:
  InterfaceSlot<EventList> mInterface;
  std::vector<Event> mEvents;
  int32 mCount = 0;
};

class HostApplication : public CountedObject {
public:
  explicit HostApplication(std::string name = "VeskNimbo host");
  void* Interface() { return &mInterface; }
  const std::string& Name() const { return mName; }

private:
  InterfaceSlot<HostApplication> mInterface;
  std::string mName;
};

// Records the edits a plug-in reports (main thread).
class ComponentHandler : public CountedObject {
public:
  enum class Kind { kBegin, kPerform, kEnd, kRestart };
  struct Call {
    Kind kind;
    ParamID id;
    double value;  // perform: the value; restart: the flags
  };

  ComponentHandler();
  void* Interface() { return &mInterface; }
  std::vector<Call> mCalls;

private:
  InterfaceSlot<ComponentHandler> mInterface;
};

}  // namespace vst3::host
