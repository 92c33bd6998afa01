#pragma once
// Version information (an RT_VERSION resource): the fixed file information, the string tables
// and the translations.
//
// The data is a tree of blocks (length, value length, type, UTF-16 key, value, children), each
// aligned to four bytes. The parser reads only the bytes it is given: a block whose length runs
// past its parent is cut at the parent's end and flagged, a length too small to hold a block
// ends the children of its parent, a key or value without its terminating zero ends at its
// block's end. What parses is kept; what does not is named in `problems`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vantle {

struct FixedFileInfo {
    uint32_t fileVersionMs = 0, fileVersionLs = 0;
    uint32_t productVersionMs = 0, productVersionLs = 0;
    uint32_t flagsMask = 0, flags = 0;
    uint32_t os = 0, type = 0, subtype = 0;
    uint32_t dateMs = 0, dateLs = 0;
};

struct VersionStringTable {
    std::string key;  // language and code page as eight hex digits, "080404B0"
    std::vector<std::pair<std::string, std::string>> strings;
};

struct VersionInfo {
    std::optional<FixedFileInfo> fixed;
    std::vector<VersionStringTable> tables;
    std::vector<uint32_t> translations;  // language in the low word, code page in the high word
    bool hasStringFileInfo = false;
    std::vector<std::string> problems;   // "(*...)" texts
};

VersionInfo ParseVersionInfo(std::span<const uint8_t> data);

// "key: value" lines, each ended by CR LF: the fixed information ("文件版本: 1.2.3.4", ...), then
// for each string table "StringFileInfo: 080404B0" and its strings, then
// "VarFileInfo\Translation: 0804 04B0", then the problems.
std::string VersionInfoText(const VersionInfo& info);

}  // namespace vantle
