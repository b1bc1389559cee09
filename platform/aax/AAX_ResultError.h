// AAX_ResultError.h — the exception that carries a failing AAX result, and the checked-result
// helper that raises it.
#pragma once

#include <cstdio>
#include <exception>

#include "AAX.h"

namespace AAX {

// Raised where a failing result cannot be returned (the framework's component describe). The
// registration routine catches it and reports its code to the host.
class ResultError : public std::exception {
public:
  explicit ResultError(AAX_Result result) : mResult(result) {
    std::snprintf(mWhat, sizeof(mWhat), "AAX result %d", static_cast<int>(result));
  }
  AAX_Result Result() const { return mResult; }
  const char* what() const noexcept override { return mWhat; }

private:
  AAX_Result mResult;
  char mWhat[32];
};

// Assigning a failing result raises ResultError with it:
//   AAX_CheckedResult err;
//   err = descriptor->AddAudioIn(field);   // throws when the call fails
class CheckedResult {
public:
  CheckedResult& operator=(AAX_Result result) {
    if (result != AAX_SUCCESS) throw ResultError(result);
    return *this;
  }
};

}  // namespace AAX

using AAX_CheckedResult = AAX::CheckedResult;
