// IGraphicsResourceNames.h — the names a resource is looked up under, wherever it is kept (files in
// a bundle's Resources folder, or resources inside a Windows module).
#pragma once

#include <string>
#include <vector>

// "%s@%dx%s": "bg.png" at scale 2 is "bg@2x.png"; scale 1 is the plain name.
std::string ScaledResourceName(const std::string& name, int scale);

// Scales tried for a target scale, first to last: the target, then 3 unless the target is 3, then
// the rest downward. 1: {1, 3, 2}; 2: {2, 3, 1}; 3: {3, 2, 1}. Targets outside 1…3 are clamped.
std::vector<int> ResourceScaleOrder(int targetScale);
