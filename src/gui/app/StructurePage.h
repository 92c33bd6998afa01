#pragma once
// The "PE文件结构" page: the structure report of the file now open, and the search in it.
//
// The search operations (FindAndHighlight, GoToHit, ClearHighlight and the hit list's) may run on
// the find dialog's worker thread as well as on the user-interface thread. The search state
// (LastPattern, the hit list, CurrentHit) is guarded by one lock, held by whichever thread runs
// one of these operations. They never touch a widget directly: what the user sees changes through
// functions queued to the user-interface thread (even when called there), so the changes arrive in
// the order the operations ran, whichever thread ran them, and a worker never waits for the
// user-interface thread while it holds the lock. The report text is one immutable string shared
// by the view and the searches.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/tools/HitSearch.h"
#include "gui/window/PageDialog.h"

namespace vantle {

class TextView;

class StructurePage : public PageDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 132;

    explicit StructurePage(QWidget* parent = nullptr);
    ~StructurePage() override;

    void OnInitDialog() override;

    // Empties the section list (marking it valid again) and the page.
    void ResetStructurePage();
    // Builds the report of the file now open, refilling the section list, and shows it.
    void BuildStructureReport();
    // Shows `text` (UTF-8, "\r\n" line ends) in place of the report; all colouring goes with the
    // old text, the search state stays.
    void SetReportText(std::string text);
    // The text shown.
    std::shared_ptr<const std::string> ReportText() const;

    // Colours every occurrence of `pattern` red and selects the first; with the pattern of the
    // last search, only steps to the next (forward) or previous hit.
    void FindAndHighlight(const QString& pattern, bool forward);
    // Selects the next or previous hit of `count` (no wrap-around) and shows "查找: [i/n]".
    void GoToHit(bool forward, int32_t count);
    // Back to black text, caret at the top, "查找: [统计]"; the next search runs afresh.
    void ClearHighlight();

    bool AddHit(int32_t start, int32_t end);
    std::optional<Hit> GetHit(int32_t index) const;
    void RemoveAllHits();
    int32_t HitCount() const;
    int32_t CurrentHit() const;
    std::string LastPattern() const;

    // True while the find thread's search may go on.
    std::atomic<bool> SearchRunning{false};

    TextView* TextControl() const { return view_; }

private:
    // The same operations with the search lock held.
    void GoToHitLocked(bool forward, int32_t count);
    void ClearHighlightLocked();
    bool AddHitLocked(int32_t start, int32_t end);
    void RemoveAllHitsLocked();
    void PostFindCountText(const QString& text);
    void PostCaretToTop();

    TextView* view_;

    mutable std::mutex reportLock_;
    std::shared_ptr<const std::string> report_;
    std::atomic<uint64_t> reportGeneration_{0};

    mutable std::mutex searchLock_;
    std::string lastPattern_;
    std::shared_ptr<std::vector<Hit>> hits_;
    int32_t currentHit_ = 0;
    bool allocationFailureShown_ = false;
};

}  // namespace vantle
