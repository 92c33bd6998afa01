#pragma once
// The security features report: one row per mitigation, whether the image has it, and the flag
// or field that says so.

#include <span>
#include <string>
#include <vector>

#include "core/image/SectionList.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

inline constexpr const char kMitigationsCaption[] = "[ 安全特性 ]";
inline constexpr const char kYes[] = "是";
inline constexpr const char kNo[] = "否";
inline constexpr const char kNotApplicable[] = "不适用";

// The features the report lists, in its order.
enum class Mitigation {
    Aslr,
    HighEntropyAslr,
    Dep,
    Cfg,
    CetShadowStack,
    SafeSeh,
    Gs,
    ForceIntegrity,
    AppContainer,
    NoIsolation,
    Signed,
};
// The feature's name in the report ("ASLR", "高熵 ASLR", ...) and its stable key for data
// ("aslr", "high_entropy_aslr", ...).
const char* MitigationName(Mitigation feature);
const char* MitigationKey(Mitigation feature);

// 安全特性, 状态, 依据.
class MitigationRows : public RowTable {
public:
    struct Row {
        Row(Mitigation f, std::string s, std::string e)
            : feature(f), name(MitigationName(f)), state(std::move(s)), evidence(std::move(e)) {}
        Mitigation feature;
        std::string name;
        std::string state;     // kYes, kNo or kNotApplicable
        std::string evidence;
    };

    MitigationRows() = default;
    explicit MitigationRows(std::vector<Row> rows) : rows_(std::move(rows)) {}

    size_t RowCount() const override { return rows_.size(); }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    const Row& At(size_t row) const { return rows_[row]; }

private:
    std::vector<Row> rows_;
};

// The report of one load: ASLR, high-entropy ASLR, DEP/NX, CFG, CET shadow stack, SafeSEH, /GS,
// force integrity, AppContainer, no isolation, Authenticode signature, in that order. No rows
// without a PE image.
MitigationRows ListMitigations(const ViewerFile& file, const SectionList& sections);

// The window's status line: "[安全特性]数目：N".
std::string MitigationsStatus(const MitigationRows& rows);

}  // namespace vantle
