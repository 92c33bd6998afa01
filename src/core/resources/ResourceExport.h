#pragma once
// Finding a resource by the names the tree shows, and saving bytes to a new file the user names.

#include <cstdint>
#include <span>
#include <string>

#include "core/image/ImageFile.h"
#include "core/resources/ResourceTree.h"

namespace vantle {

// The leaf named by TYPE, NAME and LANG as the user writes them: TYPE as "RT_GROUP_ICON", its
// whole label, a number ("14", "#14") or a type's name; NAME as "#1", "1" or a name; LANG as the
// four hex digits of the tree ("0409"), or empty for the first language. kNoNode when none.
uint32_t FindLeaf(const ResourceTree& tree, const ImageFile& file, const std::string& type, const std::string& name,
                  const std::string& language);

struct SaveResult {
    enum Status { Saved, InspectedFile, Failed } status = Saved;
    std::string reason;  // the system's reason when Failed
};

// Writes `bytes` to `path`: to a new temporary file beside it first, then renamed over `path`, so
// a failed write leaves no half-written file. Refused (InspectedFile) when `path` is the file at
// `inspectedPath` (the same file by any name).
SaveResult SaveToNewFile(const std::string& path, std::span<const uint8_t> bytes, const std::string& inspectedPath);

}  // namespace vantle
