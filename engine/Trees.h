// The registry and file trees a run saves, removes and puts back: what
// the steps and the undo share.
#pragma once
#include "engine/Change.h"

namespace worklane {

// The key and everything below it, parents before children.
LONG SaveKeyTree(HKEY root, const std::string& subkey, std::vector<SavedKey>& keys);

// Removes a file, or a folder with everything in it, read-only ones too;
// links inside are removed as links.
bool RemoveForGood(const std::string& path);

}  // namespace worklane
