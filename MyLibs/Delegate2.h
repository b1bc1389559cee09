// Delegate2.h — a slot taking two integers, note and velocity: an object together with one of its member functions.
#pragma once

#include <cstddef>
#include <cstring>

// Delegates order by object address first and then by the bytes of the member-function
// pointer, so a signal calls its slots in an order that does not depend on the order of
// connection. A delegate copies two pointers and owns nothing.
class Delegate2 {
public:
  template <class T>
  Delegate2(T* object, void (T::*method)(int, int)) : mObject(object), mCall(&call<T>) {
    static_assert(sizeof(method) <= kMethodBytes, "member-function pointer larger than expected");
    std::memcpy(mMethod, &method, sizeof(method));
  }

  void operator()(int note, int velocity) const { mCall(mObject, mMethod, note, velocity); }

  bool operator<(const Delegate2& other) const;
  bool operator==(const Delegate2& other) const;
  const void* object() const { return mObject; }

private:
  static constexpr std::size_t kMethodBytes = 2 * sizeof(void*);  // a member-function pointer on this ABI

  template <class T>
  static void call(void* object, const unsigned char* bytes, int note, int velocity) {
    void (T::*method)(int, int);
    std::memcpy(&method, bytes, sizeof(method));
    (static_cast<T*>(object)->*method)(note, velocity);
  }

  void* mObject;                                    // the receiving object, not owned
  void (*mCall)(void*, const unsigned char*, int, int);  // restores the member pointer's type and calls it
  unsigned char mMethod[kMethodBytes] = {};         // the member-function pointer's bytes, zero-padded
};
