// IGraphicsResources.h — finding the editor's resource files by name.
#pragma once

#include <string>
#include <vector>

#include "IGraphicsResourceNames.h"

// The first existing regular file among dir/name for each folder in order; then name itself when
// it is an existing file path. Empty when none. Every candidate tried is appended to tried.
std::string FindResourceFile(const std::vector<std::string>& dirs, const std::string& name,
                             std::vector<std::string>* tried = nullptr);

// A picture for a target scale: ScaledResourceName for each scale of ResourceScaleOrder in turn.
// foundScale receives the scale of the file found. Empty when none.
std::string FindBitmapFile(const std::vector<std::string>& dirs, const std::string& name, int targetScale,
                           int& foundScale, std::vector<std::string>* tried = nullptr);

// The default resource folders: VESK_RESOURCES when set, then (not on Windows, whose module holds
// its assets as resources) the Resources folder of the bundle that holds the module this code is
// linked into (…/Contents/<arch>/X.so → …/Contents/Resources).
std::vector<std::string> DefaultResourcePaths();
