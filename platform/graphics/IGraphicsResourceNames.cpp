// IGraphicsResourceNames.cpp — the names a resource is looked up under, whatever holds it.
#include "IGraphicsResourceNames.h"

#include <algorithm>

std::string ScaledResourceName(const std::string& name, int scale) {
  if (scale == 1) return name;
  // The extension starts at the last dot of the file name (not of a folder in the path).
  const size_t slash = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
  return name.substr(0, dot) + "@" + std::to_string(scale) + "x" + name.substr(dot);
}

std::vector<int> ResourceScaleOrder(int targetScale) {
  const int target = std::clamp(targetScale, 1, 3);
  std::vector<int> order{target};
  if (target != 3) order.push_back(3);
  for (int s = 2; s >= 1; --s)
    if (std::find(order.begin(), order.end(), s) == order.end()) order.push_back(s);
  return order;
}
