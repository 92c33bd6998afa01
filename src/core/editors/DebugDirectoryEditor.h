#pragma once
// The debug directory viewer: one entry of the image's debug directory as eight fields, the path
// of the program database the debug data names, and a hint whether there is debug information.

#include <cstdint>
#include <string>

#include "core/editors/EditorPage.h"
#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/report/HeaderFields.h"

namespace vantle {

inline constexpr const char kDebugDirectoryCaption[] = "[ DeBug Descriptor (调试信息表) ]";
inline constexpr const char kDebugInfoPresent[] = "存在调试信息!";
inline constexpr const char kDebugInfoAbsent[] = "不存在调试信息!";

// The viewer's ids beyond the eight entry fields 1000 to 1007.
inline constexpr int kPdbOffsetFieldId = 1008;
inline constexpr int kPdbPathFieldId = 1009;

struct DebugDirectoryPage : EditorPage {
    std::string hint;  // kDebugInfoPresent or kDebugInfoAbsent
};

// The path of a program database found by ReadPdbPath: its bytes as the file holds them (code
// page 936) and the file offset of its first byte (0 when there is none, or when the scan ran to
// the start of the file).
struct PdbPath {
    std::string bytes;
    uint32_t offset = 0;
};

// The most entries of a debug directory the viewer looks through for a CodeView entry. Real
// directories hold a handful; a Size that claims more is not believed beyond these.
inline constexpr uint32_t kMaxDebugEntries = 4096;

// The longest path ReadPdbPath collects; a longer run of non-zero bytes is no path.
inline constexpr size_t kMaxPdbPathLength = 0x8000;

// Scans backwards from `start` for the zero byte in front of a path and returns the bytes after
// it up to `start`, when they hold ".pdb" (lower case). Nothing when no byte can be read at
// `start`. A scan that passes the start of the file returns what it collected, at offset 0,
// under the same ".pdb" test.
// The file is read backwards in blocks, not byte by byte.
PdbPath ReadPdbPath(const ImageFile& file, uint32_t start);

// The entry the viewer shows and the path its data ends with.
struct ShownDebugEntry {
    bool present = false;  // the image has a debug directory of at least one entry
    uint64_t offset = 0;   // the entry's file offset
    uint8_t bytes[kDebugDirectoryEntrySize] = {};
    PdbPath pdb;

    // The value of field `row` of kDebugDirectoryFields.
    uint32_t Field(size_t row) const;
};

// Finds the entry as the viewer does (see DebugDirectoryEditor). `file` is a PE image.
ShownDebugEntry ReadShownDebugEntry(const ImageFile& file, const SectionList& sections);

// The viewer after one reading of the open file. The debug directory is found through the
// section list of the last report. It holds Size / 28 entries; of those the file holds (and
// at most kMaxDebugEntries), the first CodeView entry is shown, else the first entry, with the
// path its data ends with.
DebugDirectoryPage DebugDirectoryEditor(const ImageFile* file, const SectionList& sections);

// The command-line text: the caption, one field line per field, then the hint alone; every line
// ends with "\r\n".
std::string DebugDirectoryEditorText(const DebugDirectoryPage& page);

}  // namespace vantle
