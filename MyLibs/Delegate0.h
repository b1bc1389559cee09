// Delegate0.h — a slot without arguments: an object together with one of its member functions.
#pragma once

#include <cstddef>
#include <cstring>

// Delegates order by object address first and then by the bytes of the member-function
// pointer, so a signal calls its slots in an order that does not depend on the order of
// connection. A delegate copies two pointers and owns nothing.
class Delegate0 {
public:
  template <class T>
  Delegate0(T* object, void (T::*method)()) : mObject(object), mCall(&call<T>) {
    static_assert(sizeof(method) <= kMethodBytes, "member-function pointer larger than expected");
    std::memcpy(mMethod, &method, sizeof(method));
  }

  void operator()() const { mCall(mObject, mMethod); }

  bool operator<(const Delegate0& other) const;
  bool operator==(const Delegate0& other) const;
  const void* object() const { return mObject; }

private:
  static constexpr std::size_t kMethodBytes = 2 * sizeof(void*);  // a member-function pointer on this ABI

  template <class T>
  static void call(void* object, const unsigned char* bytes) {
    void (T::*method)();
    std::memcpy(&method, bytes, sizeof(method));
    (static_cast<T*>(object)->*method)();
  }

  void* mObject;                                    // the receiving object, not owned
  void (*mCall)(void*, const unsigned char*);  // restores the member pointer's type and calls it
  unsigned char mMethod[kMethodBytes] = {};         // the member-function pointer's bytes, zero-padded
};
