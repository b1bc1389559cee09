// Vst3HostObjects.cpp — the host objects and their glue (one static function per table slot).
#include "Vst3HostObjects.h"

#include <algorithm>
#include <cstring>

namespace vst3::host {
namespace {

// FUnknown for a host object of type T that answers the identifiers in its list; AddRef and
// Release are the layer's own glue.
template <class T>
struct Unknown : UnknownGlue<T> {
  // Goes through the identifiers in the order given. On a match it adds a reference to the owner
  // and hands back self, the one table slot each object exposes. If OwnerOf yields null or obj is
  // null, it returns kInvalidArgument without writing obj. An identifier not in the list clears
  // *obj and returns kNoInterface.
  static tresult QueryInterface(void* self, IID iid, void** obj, std::initializer_list<const TUID*> ids) {
    T* object = OwnerOf<T>(self);
    if (object == nullptr || obj == nullptr) return kInvalidArgument;
    for (const TUID* id : ids) {
      if (SameIID(iid, *id)) {
        // A successful query gives the caller a reference it must release. Counting it here is
        // what lets a test compare RefCount with 1 after the plug-in is done.
        object->AddRef();
        *obj = self;
        return kResultOk;
      }
    }
    *obj = nullptr;
    return kNoInterface;
  }
};

// ---- IBStream ----

tresult StreamQuery(void* self, IID iid, void** obj) {
  // The stream answers only FUnknown and IBStream; any other identifier gets kNoInterface.
  return Unknown<MemoryStream>::QueryInterface(self, iid, obj, {&kFUnknownIID, &kIBStreamIID});
}
tresult StreamRead(void* self, void* buffer, int32 numBytes, int32* numBytesRead) {
  MemoryStream* stream = OwnerOf<MemoryStream>(self);
  if (stream == nullptr) return kInvalidArgument;
  return stream->Read(buffer, numBytes, numBytesRead);
}
tresult StreamWrite(void* self, void* buffer, int32 numBytes, int32* numBytesWritten) {
  MemoryStream* stream = OwnerOf<MemoryStream>(self);
  if (stream == nullptr) return kInvalidArgument;
  return stream->Write(buffer, numBytes, numBytesWritten);
}
tresult StreamSeek(void* self, int64 pos, int32 mode, int64* result) {
  MemoryStream* stream = OwnerOf<MemoryStream>(self);
  if (stream == nullptr) return kInvalidArgument;
  return stream->Seek(pos, mode, result);
}
tresult StreamTell(void* self, int64* pos) {
  MemoryStream* stream = OwnerOf<MemoryStream>(self);
  // Tell checks pos itself because Position only returns a value. The other stream calls leave
  // their argument checks to the member functions.
  if (stream == nullptr || pos == nullptr) return kInvalidArgument;
  *pos = stream->Position();
  return kResultOk;
}
// The entries must follow the field order of IBStreamVtbl: query, AddRef, Release, then the stream
// calls. Every MemoryStream points at this one constant table.
constexpr IBStreamVtbl kStreamVtbl = {
  StreamQuery, Unknown<MemoryStream>::AddRef, Unknown<MemoryStream>::Release,
  StreamRead, StreamWrite, StreamSeek, StreamTell,
};

// ---- IParamValueQueue ----

tresult QueueQuery(void* self, IID iid, void** obj) {
  return Unknown<ParamValueQueue>::QueryInterface(self, iid, obj, {&kFUnknownIID, &kIParamValueQueueIID});
}
ParamID QueueGetParameterId(void* self) {
  ParamValueQueue* queue = OwnerOf<ParamValueQueue>(self);
  // When no owner is found, the call reports kNoParamId rather than a real parameter.
  return queue != nullptr ? queue->Id() : kNoParamId;
}
int32 QueueGetPointCount(void* self) {
  ParamValueQueue* queue = OwnerOf<ParamValueQueue>(self);
  return queue != nullptr ? queue->Count() : 0;
}
tresult QueueGetPoint(void* self, int32 index, int32* sampleOffset, double* value) {
  ParamValueQueue* queue = OwnerOf<ParamValueQueue>(self);
  if (queue == nullptr || sampleOffset == nullptr || value == nullptr) return kInvalidArgument;
  // The output pointers are checked here because GetPoint writes through them without checking.
  return queue->GetPoint(index, sampleOffset, value);
}
tresult QueueAddPoint(void* self, int32 sampleOffset, double value, int32* index) {
  ParamValueQueue* queue = OwnerOf<ParamValueQueue>(self);
  if (queue == nullptr) return kInvalidArgument;
  // A full queue gives kResultFalse, not kInvalidArgument, so a caller can tell "no room" apart
  // from a bad call.
  if (!queue->AddPoint(sampleOffset, value)) return kResultFalse;
  // AddPoint has already raised the count, so the new point sits at Count() - 1. On an empty
  // queue, Count() becomes 1 and *index becomes 0.
  if (index != nullptr) *index = queue->Count() - 1;
  return kResultOk;
}
constexpr IParamValueQueueVtbl kQueueVtbl = {
  QueueQuery, Unknown<ParamValueQueue>::AddRef, Unknown<ParamValueQueue>::Release,
  QueueGetParameterId, QueueGetPointCount, QueueGetPoint, QueueAddPoint,
};

// ---- IParameterChanges ----

tresult ChangesQuery(void* self, IID iid, void** obj) {
  return Unknown<ParameterChanges>::QueryInterface(self, iid, obj, {&kFUnknownIID, &kIParameterChangesIID});
}
int32 ChangesGetParameterCount(void* self) {
  ParameterChanges* changes = OwnerOf<ParameterChanges>(self);
  return changes != nullptr ? changes->Count() : 0;
}
void* ChangesGetParameterData(void* self, int32 index) {
  ParameterChanges* changes = OwnerOf<ParameterChanges>(self);
  // QueueAt returns null for an index below 0 or at or above Count(), so such an index yields null
  // here.
  ParamValueQueue* queue = changes != nullptr ? changes->QueueAt(index) : nullptr;
  return queue != nullptr ? queue->Interface() : nullptr;
}
void* ChangesAddParameterData(void* self, const ParamID* id, int32* index) {
  ParameterChanges* changes = OwnerOf<ParameterChanges>(self);
  if (changes == nullptr || id == nullptr) return nullptr;
  // Queue returns the existing queue for this id or claims the next free one. Adding the same id
  // twice therefore returns the same queue.
  ParamValueQueue* queue = changes->Queue(*id);
  if (queue == nullptr) return nullptr;
  if (index != nullptr) {
    // Queue does not report the position, so it is found again by a linear search. The queue
    // returned is always among the first Count() entries, so *index is always set.
    for (int32 i = 0; i < changes->Count(); ++i)
      if (changes->QueueAt(i) == queue) *index = i;
  }
  return queue->Interface();
}
constexpr IParameterChangesVtbl kChangesVtbl = {
  ChangesQuery, Unknown<ParameterChanges>::AddRef, Unknown<ParameterChanges>::Release,
  ChangesGetParameterCount, ChangesGetParameterData, ChangesAddParameterData,
};

// ---- IEventList ----

tresult EventsQuery(void* self, IID iid, void** obj) {
  return Unknown<EventList>::QueryInterface(self, iid, obj, {&kFUnknownIID, &kIEventListIID});
}
int32 EventsGetEventCount(void* self) {
  EventList* events = OwnerOf<EventList>(self);
  return events != nullptr ? events->Count() : 0;
}
tresult EventsGetEvent(void* self, int32 index, Event* e) {
  EventList* events = OwnerOf<EventList>(self);
  if (events == nullptr || e == nullptr) return kInvalidArgument;
  // At returns null for an out-of-range index, which becomes kInvalidArgument.
  const Event* event = events->At(index);
  if (event == nullptr) return kInvalidArgument;
  *e = *event;
  return kResultOk;
}
tresult EventsAddEvent(void* self, Event* e) {
  EventList* events = OwnerOf<EventList>(self);
  if (events == nullptr || e == nullptr) return kInvalidArgument;
  // A full list gives kResultFalse, and the event is dropped.
  return events->Add(*e) ? kResultOk : kResultFalse;
}
constexpr IEventListVtbl kEventsVtbl = {
  EventsQuery, Unknown<EventList>::AddRef, Unknown<EventList>::Release,
  EventsGetEventCount, EventsGetEvent, EventsAddEvent,
};

// ---- IHostApplication ----

tresult HostQuery(void* self, IID iid, void** obj) {
  return Unknown<HostApplication>::QueryInterface(self, iid, obj, {&kFUnknownIID, &kIHostApplicationIID});
}
tresult HostGetName(void* self, char16* name) {
  HostApplication* host = OwnerOf<HostApplication>(self);
  if (host == nullptr || name == nullptr) return kInvalidArgument;
  // The name buffer is taken to hold 128 char16 units, and that bound is passed to CopyText.
  CopyText(name, 128, host->Name().c_str());
  return kResultOk;
}
tresult HostCreateInstance(void* /*self*/, uint8* /*cid*/, uint8* /*iid*/, void** obj) {
  // obj is cleared so the caller never sees a stale pointer after the failure.
  if (obj != nullptr) *obj = nullptr;
  return kNotImplemented;  // no messages: a single-component plug-in needs none
}
constexpr IHostApplicationVtbl kHostVtbl = {
  HostQuery, Unknown<HostApplication>::AddRef, Unknown<HostApplication>::Release,
  HostGetName, HostCreateInstance,
};

// ---- IComponentHandler ----

tresult HandlerQuery(void* self, IID iid, void** obj) {
  return Unknown<ComponentHandler>::QueryInterface(self, iid, obj, {&kFUnknownIID, &kIComponentHandlerIID});
}
// Every callback is appended in call order, with no check that begin, perform and end come in
// pairs. push_back may allocate, which the handler accepts since it runs on the main thread.
tresult Record(void* self, ComponentHandler::Kind kind, ParamID id, double value) {
  ComponentHandler* handler = OwnerOf<ComponentHandler>(self);
  if (handler == nullptr) return kInvalidArgument;
  handler->mCalls.push_back({kind, id, value});
  return kResultOk;
}
tresult HandlerBeginEdit(void* self, ParamID id) { return Record(self, ComponentHandler::Kind::kBegin, id, 0.0); }
tresult HandlerPerformEdit(void* self, ParamID id, double value) {
  return Record(self, ComponentHandler::Kind::kPerform, id, value);
}
tresult HandlerEndEdit(void* self, ParamID id) { return Record(self, ComponentHandler::Kind::kEnd, id, 0.0); }
tresult HandlerRestart(void* self, int32 flags) {
  // A restart has no parameter, so it records kNoParamId. Its flags travel in the double value
  // field; for example, flags 3 are stored as 3.0.
  return Record(self, ComponentHandler::Kind::kRestart, kNoParamId, flags);
}
constexpr IComponentHandlerVtbl kHandlerVtbl = {
  HandlerQuery, Unknown<ComponentHandler>::AddRef, Unknown<ComponentHandler>::Release,
  HandlerBeginEdit, HandlerPerformEdit, HandlerEndEdit, HandlerRestart,
};

}  // namespace

// ---- MemoryStream ----

MemoryStream::MemoryStream() : mInterface{&kStreamVtbl, this} {}
// mInterface stores this, which is how OwnerOf maps a table pointer back to the object. For that
// reason the object must stay at one address, and CountedObject forbids copying.
MemoryStream::MemoryStream(std::vector<uint8_t> bytes) : mInterface{&kStreamVtbl, this}, mBytes(std::move(bytes)) {}

// Like the usual memory streams: a read at the end hands out fewer bytes and still succeeds.
tresult MemoryStream::Read(void* buffer, int32 numBytes, int32* numBytesRead) {
  // The count is zeroed first so that every early return reports 0 bytes read.
  if (numBytesRead != nullptr) *numBytesRead = 0;
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
  // available is clamped at 0 because Seek may place mPos past the end. With 10 bytes and mPos 12,
  // a read returns kResultOk with 0 bytes.
  int64 available = std::max<int64>(0, static_cast<int64>(mBytes.size()) - mPos);
  int64 count = std::min<int64>(numBytes, available);
  // With mMaxBytesPerRead 4, a request for 10 bytes with 10 available hands out 4.
  if (mMaxBytesPerRead > 0) count = std::min<int64>(count, mMaxBytesPerRead);
  if (count > 0) std::memcpy(buffer, mBytes.data() + mPos, static_cast<size_t>(count));
  mPos += count;
  if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(count);
  return kResultOk;
}

tresult MemoryStream::Write(const void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytesWritten != nullptr) *numBytesWritten = 0;
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
  // A write past the end grows the buffer, and resize zero-fills any gap. With 4 bytes, a seek to
  // 8, then a 2-byte write, the buffer becomes 10 bytes long and bytes 4 to 7 are zero.
  const size_t end = static_cast<size_t>(mPos) + static_cast<size_t>(numBytes);
  if (mBytes.size() < end) mBytes.resize(end);
  if (numBytes > 0) std::memcpy(mBytes.data() + mPos, buffer, static_cast<size_t>(numBytes));
  mPos = static_cast<int64>(end);
  if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
  return kResultOk;
}

// The mode picks the base, and the target may lie past the end; only a negative result is refused.
// With 10 bytes, seeking to -3 from the end gives 7. Seeking -20 from position 5 returns
// kInvalidArgument and leaves mPos unchanged.
tresult MemoryStream::Seek(int64 pos, int32 mode, int64* result) {
  int64 base = 0;
  if (mode == kIBSeekCur) base = mPos;
  else if (mode == kIBSeekEnd) base = static_cast<int64>(mBytes.size());
  else if (mode != kIBSeekSet) return kInvalidArgument;
  if (base + pos < 0) return kInvalidArgument;
  mPos = base + pos;
  if (result != nullptr) *result = mPos;
  return kResultOk;
}

// ---- Parameter changes ----

ParamValueQueue::ParamValueQueue(int32 capacity) : mInterface{&kQueueVtbl, this} {
  // At least one slot is allocated, even for a capacity of zero or below. After this, filling the
  // queue never resizes it.
  mPoints.resize(static_cast<size_t>(std::max(capacity, 1)));
}

bool ParamValueQueue::AddPoint(int32 sampleOffset, double value) {
  // The queue is full once the count reaches the slot count; with capacity 64, the 65th AddPoint
  // returns false.
  if (mCount >= static_cast<int32>(mPoints.size())) return false;
  mPoints[static_cast<size_t>(mCount++)] = {sampleOffset, value};
  return true;
}

tresult ParamValueQueue::GetPoint(int32 index, int32* sampleOffset, double* value) const {
  // The index is checked against mCount, not the vector size, so points left over from before a
  // Reset stay unreadable.
  if (index < 0 || index >= mCount) return kInvalidArgument;
  *sampleOffset = mPoints[static_cast<size_t>(index)].offset;
  *value = mPoints[static_cast<size_t>(index)].value;
  return kResultOk;
}

ParameterChanges::ParameterChanges(int32 maxQueues, int32 pointsPerQueue) : mInterface{&kChangesVtbl, this} {
  // All queues (at least one) are built here, each with pointsPerQueue slots. Clear only resets
  // the count, so the same queues are reused for every block.
  for (int32 i = 0; i < std::max(maxQueues, 1); ++i) mQueues.push_back(std::make_unique<ParamValueQueue>(pointsPerQueue));
}

// The search covers only the claimed queues. A newly claimed queue is Reset, which drops points
// left from an earlier block.
ParamValueQueue* ParameterChanges::Queue(ParamID id) {
  for (int32 i = 0; i < mCount; ++i)
    if (mQueues[static_cast<size_t>(i)]->Id() == id) return mQueues[static_cast<size_t>(i)].get();
  // When every queue is claimed, a new id gets null.
  if (mCount >= static_cast<int32>(mQueues.size())) return nullptr;
  ParamValueQueue* queue = mQueues[static_cast<size_t>(mCount++)].get();
  queue->Reset(id);
  return queue;
}

bool ParameterChanges::AddChange(ParamID id, int32 sampleOffset, double value) {
  ParamValueQueue* queue = Queue(id);
  // False covers both no free queue and a full queue. In the second case the queue stays claimed
  // for this id.
  return queue != nullptr && queue->AddPoint(sampleOffset, value);
}

// ---- Events ----

EventList::EventList(int32 capacity) : mInterface{&kEventsVtbl, this} {
  // Again at least one slot, so Add never needs to allocate.
  mEvents.resize(static_cast<size_t>(std::max(capacity, 1)));
}

bool EventList::Add(const Event& event) {
  if (mCount >= static_cast<int32>(mEvents.size())) return false;
  mEvents[static_cast<size_t>(mCount++)] = event;
  return true;
}

bool EventList::AddNoteOn(int32 offset, int16 pitch, float velocity, int16 channel) {
  // The braces zero every field not set below.
  Event e{};
  e.sampleOffset = offset;
  e.type = kNoteOnEvent;
  e.noteOn.channel = channel;
  e.noteOn.pitch = pitch;
  e.noteOn.velocity = velocity;
  // -1 marks the note as having no note id.
  e.noteOn.noteId = -1;
  return Add(e);
}

bool EventList::AddNoteOff(int32 offset, int16 pitch, float velocity, int16 channel) {
  Event e{};
  e.sampleOffset = offset;
  e.type = kNoteOffEvent;
  e.noteOff.channel = channel;
  e.noteOff.pitch = pitch;
  e.noteOff.velocity = velocity;
  e.noteOff.noteId = -1;
  return Add(e);
}

// ---- Host context and component handler ----

HostApplication::HostApplication(std::string name) : mInterface{&kHostVtbl, this}, mName(std::move(name)) {}

// mCalls starts empty and grows with each edit the plug-in reports.
ComponentHandler::ComponentHandler() : mInterface{&kHandlerVtbl, this} {}

}  // namespace vst3::host
