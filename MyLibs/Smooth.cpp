// Smooth.cpp — one step of the smoother.
#include "Smooth.h"

double Smooth::process(double x) {
  if (x == 0.0) return x;  // silence holds the curve where it is
  const double square = x * x;
  state = (square - state) * coefficient + state;
  return state;
}
