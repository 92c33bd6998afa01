#pragma once
// The Rich header: the record of the tools that built the image, which the linker writes,
// masked with a key, between the DOS stub and the PE header.
//
//   "DanS" ^ key, key, key, key          (start mark and three padding values)
//   (product << 16 | build) ^ key, count ^ key     (one pair per tool)
//   "Rich", key                          (end mark)
//
// The key is also a checksum over the DOS header, the stub and the entries, which is checked.

#include <cstdint>
#include <string>
#include <vector>

#include "core/image/ImageFile.h"

namespace vantle {

struct RichEntry {
    uint16_t productId = 0;
    uint16_t build = 0;
    uint32_t count = 0;
    const char* productName = nullptr;  // nullptr when not known
};

struct RichHeader {
    enum class State {
        Absent,     // no Rich header
        Complete,   // start and end marks found
        NoEndMark,  // a start mark without its "Rich" end mark
    };
    State state = State::Absent;
    uint32_t startOffset = 0;  // of "DanS"
    uint32_t endOffset = 0;    // of "Rich"
    uint32_t key = 0;
    bool paddingValid = true;  // the three values after "DanS" equal the key
    uint32_t computedChecksum = 0;
    bool checksumValid = false;
    std::vector<RichEntry> entries;
    std::string hash;  // MD5 of the unmasked bytes from "DanS" up to "Rich"
};

// Looks between the DOS header and the PE header (at most the first MiB of the file).
RichHeader ReadRichHeader(const ImageFile& file);

// The name of a tool's product id where it is known, else nullptr.
const char* RichProductName(uint16_t productId);

}  // namespace vantle
