#pragma once
// The load configuration viewer: IMAGE_LOAD_CONFIG_DIRECTORY32/64 field by field as far as its
// Size covers it, GuardFlags by name, and the tables it points at (the SafeSEH handlers of a
// 32-bit image and the Control Flow Guard tables) as one list.

#include <array>
#include <cstdint>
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

inline constexpr const char kLoadConfigCaption[] = "[ Load Configuration (加载配置) ]";
// Read-only fields after the structure's: GuardFlags by name, and what the Size says beyond it.
inline constexpr int kGuardFlagsFieldId = 1501;
inline constexpr int kLoadConfigNoteFieldId = 1502;

// "CF_INSTRUMENTED | CF_FUNCTION_TABLE_PRESENT | STRIDE=1", unknown bits as "0x00200000";
// "(无)" for no bit.
std::string GuardFlagsText(uint32_t flags);

// The tables the load configuration points at.
enum class GuardTable : uint8_t { SafeSeh, CfFunctions, CfIatEntries, CfLongJumps, EhContinuations };

// 表, RVA, 文件偏移, 标志: one row per entry of every table present.
class GuardTableRows : public RowTable {
public:
    struct Entry {
        uint32_t rva = 0;
        uint32_t offset = 0;  // file offset the RVA translates to (kOutOfImage outside the file)
        GuardTable table = GuardTable::SafeSeh;
        bool hasFlags = false;
        uint8_t flags = 0;
    };

    GuardTableRows() = default;
    explicit GuardTableRows(std::vector<Entry> rows) : rows_(std::move(rows)) {}

    size_t RowCount() const override { return rows_.size(); }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    const Entry& Row(size_t row) const { return rows_[row]; }

private:
    std::vector<Entry> rows_;
};

// The name a table has in the list and in the status line: "SafeSEH", "CFG", ...
const char* GuardTableName(GuardTable table);

struct LoadConfigPage : EditorPage {
    GuardTableRows tables;
    // "[SafeSEH]数目：N  [CFG]数目：M ..." for the tables present, each with a note when the
    // file ends before its count; or why there is no load configuration.
    std::string status;
    // The Size the structure gives, and how many of its bytes lie beyond the fields known.
    uint32_t size = 0;
    uint32_t unknownBytes = 0;
    // The structure as read: whether there is one, where, its layout, the bytes of the known
    // layout that its Size covers, and the bytes (zero past the file).
    bool present = false;
    uint32_t offset = 0;
    bool is64 = false;
    unsigned covered = 0;
    std::array<uint8_t, kLoadConfigSize64> bytes{};
    // Each table the fields name, as the status line counts it: the count its field gives, the
    // entries listed, and whether its address could be translated.
    struct TableNote {
        GuardTable table = GuardTable::SafeSeh;
        uint64_t count = 0;
        size_t listed = 0;
        bool untranslatable = false;
    };
    std::vector<TableNote> notes;
    // Set when the directory's Size is not 0 but it does not lie in the file.
    bool notInFile = false;
    // The data directory entry as the loader reads it (beyond the count, layout).
    LoaderDirectory directory;
};

// The viewer after one load. The fields are those the structure's Size covers (Size itself
// always), in the image's layout, with ids 1000 + row of kLoadConfigFields; then 1501 (GuardFlags
// by name, when covered) and 1502 (the bytes beyond the known fields, when there are any). Table
// counts are bounded by the bytes the file holds.
LoadConfigPage LoadConfigViewer(const ViewerFile& file, const SectionList& sections,
                                const AddressTranslator* translator = nullptr);

// Every field the viewer can show, empty: the window's first layout.
EditorPage LoadConfigLayout();

// The command-line text: the caption, the field lines, the status, then one line per table entry.
std::string LoadConfigText(const LoadConfigPage& page);

// The parts of a load configuration the security features report reads.
struct LoadConfigSummary {
    bool present = false;
    bool beyondCount = false;  // the entry lies at or past NumberOfRvaAndSizes
    uint32_t size = 0;
    uint64_t securityCookie = 0;
    uint64_t seHandlerTable = 0;
    uint64_t seHandlerCount = 0;
    uint32_t guardFlags = 0;
    bool guardFlagsCovered = false;
};
LoadConfigSummary ReadLoadConfigSummary(const ImageFile& file, const AddressTranslator& translator);

}  // namespace vantle
