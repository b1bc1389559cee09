// Vst3PlugViewGlue.cpp — one static function per interface slot of Vst3PlugView: unpack self,
// check what the host handed in, forward. No exception leaves a slot.
#include <exception>

#include "Vst3PlugView.h"

namespace vst3 {
namespace {

// Gets back the view that owns the interface slot the host called through. Every slot below checks
// the result for null before using it.
Vst3PlugView* Self(void* self) { return Vst3PlugView::FromInterface(self); }

// FUnknown, the same three slots in every interface of the view.
using Unknown = UnknownGlue<Vst3PlugView>;
// These three FUnknown entries open all four tables, so AddRef, Release and QueryInterface act on
// the one view whichever of its interface pointers the host holds.
constexpr auto QueryInterface = Unknown::QueryInterface;
constexpr auto AddRef = Unknown::AddRef;
constexpr auto Release = Unknown::Release;

// ---- IPlugView ----

tresult IsPlatformTypeSupported(void* self, FIDString type) {
  Vst3PlugView* view = Self(self);
  if (view == nullptr || type == nullptr) return kInvalidArgument;
  return view->IsPlatformTypeSupported(type);
}
// The host must supply both a parent window and a platform type. A std::exception thrown while the
// editor window is made or opened is reported as kOutOfMemory, so it never crosses into the host.
tresult Attached(void* self, void* parent, FIDString type) {
  Vst3PlugView* view = Self(self);
  if (view == nullptr || parent == nullptr || type == nullptr) return kInvalidArgument;
  try {
    return view->Attached(parent, type);
  } catch (const std::exception&) {
    return kOutOfMemory;
  }
}
tresult Removed(void* self) {
  Vst3PlugView* view = Self(self);
  return view != nullptr ? view->Removed() : kInvalidArgument;
}
tresult OnWheel(void* self, float distance) {
  Vst3PlugView* view = Self(self);
  return view != nullptr ? view->OnWheel(distance) : kInvalidArgument;
}
// Both key callbacks end in OnKey, which answers kResultFalse so the host keeps the key. The key
// values themselves are not read.
tresult OnKeyDown(void* self, char16 /*key*/, int16 /*keyCode*/, int16 /*modifiers*/) {
  Vst3PlugView* view = Self(self);
  return view != nullptr ? view->OnKey() : kInvalidArgument;
}
tresult OnKeyUp(void* self, char16 /*key*/, int16 /*keyCode*/, int16 /*modifiers*/) {
  Vst3PlugView* view = Self(self);
  return view != nullptr ? view->OnKey() : kInvalidArgument;
}
tresult GetSize(void* self, ViewRect* size) {
  Vst3PlugView* view = Self(self);
  if (view == nullptr || size == nullptr) return kInvalidArgument;
  return view->GetSize(*size);
}
// Resizing or rescaling an open window can throw. As with Attached, that is turned into
// kOutOfMemory.
tresult OnSize(void* self, ViewRect* newSize) {
  Vst3PlugView* view = Self(self);
  if (view == nullptr || newSize == nullptr) return kInvalidArgument;
  try {
    return view->OnSize(*newSize);
  } catch (const std::exception&) {
    return kOutOfMemory;
  }
}
// TBool is an integer here: any nonzero value counts as focus gained.
tresult OnFocus(void* self, TBool state) {
  Vst3PlugView* view = Self(self);
  return view != nullptr ? view->OnFocus(state != 0) : kInvalidArgument;
}
// A null frame is passed on unchanged, because SetFrame takes null to mean "drop the current frame
// and its run loop".
tresult SetFrame(void* self, void* frame) {
  Vst3PlugView* view = Self(self);
  return view != nullptr ? view->SetFrame(frame) : kInvalidArgument;
}
tresult CanResize(void* self) {
  Vst3PlugView* view = Self(self);
  return view != nullptr ? view->CanResize() : kInvalidArgument;
}
tresult CheckSizeConstraint(void* self, ViewRect* rect) {
  Vst3PlugView* view = Self(self);
  if (view == nullptr || rect == nullptr) return kInvalidArgument;
  return view->CheckSizeConstraint(*rect);
}

// ---- IPlugViewContentScaleSupport ----

tresult SetContentScaleFactor(void* self, float factor) {
  // Only self is checked here. Vst3PlugView::SetContentScaleFactor itself rejects factors that are
  // non-finite, not positive, or above 8.
  Vst3PlugView* view = Self(self);
  if (view == nullptr) return kInvalidArgument;
  try {
    return view->SetContentScaleFactor(factor);
  } catch (const std::exception&) {
    return kOutOfMemory;
  }
}

// ---- Linux::IEventHandler, Linux::ITimerHandler ----

void OnFDIsSet(void* self, int fd) {
  // The run-loop callbacks return nothing, so a std::exception is dropped here rather than
  // reported.
  if (Vst3PlugView* view = Self(self)) {
    try {
      view->OnFDIsSet(fd);
    } catch (const std::exception&) {
    }
  }
}
void OnTimer(void* self) {
  if (Vst3PlugView* view = Self(self)) {
    try {
      view->OnTimer();
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

// Positional aggregate initialisation: the entries must follow the field order of IPlugViewVtbl
// exactly. The extern const gives these tables external linkage, so the declarations in
// Vst3PlugView.cpp resolve to them.
extern const IPlugViewVtbl kPlugViewVtbl = {
  QueryInterface, AddRef, Release,
  IsPlatformTypeSupported, Attached, Removed, OnWheel, OnKeyDown, OnKeyUp, GetSize, OnSize, OnFocus,
  SetFrame, CanResize, CheckSizeConstraint,
};

extern const IPlugViewContentScaleSupportVtbl kContentScaleSupportVtbl = {
  QueryInterface, AddRef, Release,
  SetContentScaleFactor,
};

extern const IEventHandlerVtbl kEventHandlerVtbl = {
  QueryInterface, AddRef, Release,
  OnFDIsSet,
};

extern const ITimerHandlerVtbl kTimerHandlerVtbl = {
  QueryInterface, AddRef, Release,
  OnTimer,
};

}  // namespace vst3
