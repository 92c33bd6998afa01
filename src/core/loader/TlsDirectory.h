#pragma once
// The TLS viewer: the fields of IMAGE_TLS_DIRECTORY32/64 in the editors' manner, and the list of
// TLS callbacks, the code the loader runs before the entry point.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/editors/EditorPage.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/SectionList.h"
#include "core/loader/LoaderFields.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

class AddressTranslator;

inline constexpr const char kTlsCaption[] = "[ TLS Directory (TLS 表) ]";
// The read-only field beside the six of the directory: the alignment Characteristics names.
inline constexpr int kTlsAlignmentFieldId = 1500;
// The callback array is read up to its zero entry, the end of the file, or this many entries.
inline constexpr size_t kMaxTlsCallbacks = 65536;

// The alignment bits (20 to 23) of a TLS directory's or a section's Characteristics, as
// "IMAGE_SCN_ALIGN_16BYTES"; "(未指定)" for none and "未知(N)" for 15.
std::string AlignmentText(uint32_t characteristics);

// VA, RVA, 文件偏移, 所在区段: one row per callback, worked out at the load.
class TlsCallbackRows : public RowTable {
public:
    struct Callback {
        uint64_t va = 0;
        std::string rva;      // "%08X", or kBelowImageBaseText
        std::string offset;   // "%08X", or kOutOfRangeText
        std::string section;  // the translator's label
        // The same as numbers: no RVA for a VA below the image base or 4 GiB above it, and
        // kOutOfImage for an offset the file does not hold.
        std::optional<uint32_t> rvaValue;
        uint32_t offsetValue = kOutOfImage;
    };

    TlsCallbackRows() = default;
    TlsCallbackRows(std::vector<Callback> rows, bool is64) : rows_(std::move(rows)), is64_(is64) {}

    size_t RowCount() const override { return rows_.size(); }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    const Callback& Row(size_t row) const { return rows_[row]; }

private:
    std::vector<Callback> rows_;
    bool is64_ = false;
};

struct TlsPage : EditorPage {
    TlsCallbackRows callbacks;
    // "[TLS回调]数目：N", and behind it why the list ends early or is missing.
    std::string status;
    // What the status flags, as a stable code ("directory_not_in_file", "callbacks_untranslatable",
    // "rows_not_listed", "table_truncated"), or nullptr.
    const char* anomaly = nullptr;
    // The data directory entry as the loader reads it (beyond the count, Size 0, layout).
    LoaderDirectory directory;
    // The directory as read: whether there is one, where, its layout and its bytes.
    bool present = false;
    uint32_t offset = 0;
    bool is64 = false;
    std::array<uint8_t, kTlsDirectorySize64> bytes{};
};

// The viewer after one load. Fields 1000 to 1005 are the directory's in the layout the optional
// header's Magic names (bytes past the end of the file read as zero), 1500 the alignment. The
// directory is found by its address alone, as the loader finds it; a Size of 0 is noted. No TLS
// directory: the fields stay empty and the status says why.
TlsPage TlsDirectoryViewer(const ViewerFile& file, const SectionList& sections,
                           const AddressTranslator* translator = nullptr);

// The command-line text: the caption, the field lines, the status, then one line per callback.
std::string TlsDirectoryText(const TlsPage& page);

}  // namespace vantle
