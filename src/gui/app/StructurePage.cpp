/*
 * Builds the PE structure report and runs text searches over it from a worker thread. The report
 * is an immutable shared string that SetReportText replaces whole under reportLock_, bumping a
 * generation counter each time. The search state sits behind searchLock_, which is taken before
 * reportLock_ when both are needed. Every visible change is posted to the user-interface thread,
 * and the hit list is shared with the view copy-on-write.
 */
#include "gui/app/StructurePage.h"

#include <QVBoxLayout>

#include <new>

#include "core/image/ImageFile.h"
#include "core/report/StructureReport.h"
#include "core/tools/HitStepping.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/Commands.h"
#include "gui/app/FindThread.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/GuiThread.h"
#include "gui/platform/MessageBoxes.h"
#include "gui/platform/TextView.h"

namespace vantle {

namespace {
const QColor kHitColor(255, 0, 0);
}

// Both shared objects start out empty rather than null, so ReportText and the hit accessors work
// before any report exists.
StructurePage::StructurePage(QWidget* parent)
    : PageDialog(kTemplateId, parent),
      view_(new TextView(this)),
      report_(std::make_shared<const std::string>()),
      hits_(std::make_shared<std::vector<Hit>>()) {
    view_->setObjectName(QStringLiteral("id1097"));
    view_->setFont(ReportFont());
    view_->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    // The text control sits 6 pixels in from the page's left and top edges, 3 from its right and
    // 5 from its bottom.
    layout->setContentsMargins(6, 6, 3, 5);
    layout->addWidget(view_);
    // The page's section report starts out trusting the section table.
    Shell().Sections.SetSectionTableValid(true);
    Shell().TheStructurePage = this;
}

StructurePage::~StructurePage() {
    if (HasShell() && Shell().TheStructurePage == this) Shell().TheStructurePage = nullptr;
}

// Runs when the page is added to the tabs. The view has just emptied the path at that point, so
// this first report is empty.
void StructurePage::OnInitDialog() { BuildStructureReport(); }

// Clearing the sections means a file that fails to open leaves no old section list for the info
// page.
void StructurePage::ResetStructurePage() {
    Shell().Sections.SetSectionTableValid(true);
    Shell().Sections.RemoveAllSections();
    SetReportText({});
}

void StructurePage::BuildStructureReport() {
    // Another file: the last search, its hits and its count belong to the old report. A search
    // still running is stopped first, so it cannot add hits to the new one.
    if (HasShell() && Shell().MainFrame != nullptr) Shell().MainFrame->Finder().Stop();
    {
        std::lock_guard lock(searchLock_);
        RemoveAllHitsLocked();
        lastPattern_.clear();
        currentHit_ = 0;
    }
    // Posted, so they come after whatever the stopped search posted.
    Post(this, [this] { view_->ClearColoredRanges(); });
    PostFindCountText(QString::fromUtf8(kFindCountIdle));
    ResetStructurePage();
    std::string text;
    const std::string& path = Shell().CurrentFilePath;
    // An empty path gives an empty report. A file that cannot be opened is passed as nullptr, and
    // the core writes the text for that case.
    if (!path.empty()) {
        // The file is open only while the report is built.
        std::optional<ImageFile> file = ImageFile::Open(path);
        text = vantle::BuildStructureReport(file ? &*file : nullptr, Shell().Sections);
    }
    SetReportText(std::move(text));
}

void StructurePage::SetReportText(std::string text) {
    // Made outside the lock so only the swap is held under it. The generation moves with the text,
    // so posted colours can tell it was replaced.
    auto shared = std::make_shared<const std::string>(std::move(text));
    {
        std::lock_guard lock(reportLock_);
        report_ = shared;
        ++reportGeneration_;
    }
    view_->SetText(std::move(shared));
}

std::shared_ptr<const std::string> StructurePage::ReportText() const {
    std::lock_guard lock(reportLock_);
    return report_;
}

void StructurePage::FindAndHighlight(const QString& pattern, bool forward) {
    std::lock_guard lock(searchLock_);
    const std::string lowered = LowerAscii(pattern.toStdString());
    // A pattern whose LowerAscii form equals the last one skips the scan and only steps to another
    // hit.
    if (lowered != lastPattern_) {
        lastPattern_ = lowered;
        std::shared_ptr<const std::string> text;
        uint64_t generation = 0;
        {
            // Copying the pointer keeps this text alive for the whole scan, even if a new report
            // replaces it meanwhile.
            std::lock_guard reportLock(reportLock_);
            text = report_;
            generation = reportGeneration_;
        }
        Post(this, [this] { view_->ClearColoredRanges(); });
        RemoveAllHitsLocked();
        currentHit_ = FirstStepOrigin(forward);
        allocationFailureShown_ = false;
        // Both callbacks return the running flag, so a cancel ends the scan; a hit that did not
        // fit in memory does not end it.
        FindHits(
            *text, lowered,
            [this](const Hit& hit) {
                AddHitLocked(hit.start, hit.end);
                return SearchRunning.load();
            },
            [this] { return SearchRunning.load(); });
        // A cancelled scan shows no colours.
        if (SearchRunning) {
            std::shared_ptr<const std::vector<Hit>> shown = hits_;
            Post(this, [this, shown, generation] {
                // Colours found in a text that has since been replaced are not shown.
                if (generation == reportGeneration_) view_->SetColoredRanges(shown, kHitColor);
            });
        }
    }
    // After a cancel, the highlight and the count are reset instead of moving to a hit.
    if (SearchRunning) {
        GoToHitLocked(forward, static_cast<int32_t>(hits_->size()));
    } else {
        ClearHighlightLocked();
    }
}

void StructurePage::GoToHit(bool forward, int32_t count) {
    std::lock_guard lock(searchLock_);
    GoToHitLocked(forward, count);
}

void StructurePage::GoToHitLocked(bool forward, int32_t count) {
    // With no hits, the caret returns to the top and the count text is made for zero hits.
    if (count == 0) {
        PostCaretToTop();
        PostFindCountText(QString::fromStdString(FindCountText(currentHit_, 0)));
        return;
    }
    currentHit_ = StepHit(currentHit_, forward, count);
    std::optional<Hit> hit;
    // Copied only when StepHit lands inside the list, and by value, since the posted call runs
    // after the lock is released.
    if (currentHit_ >= 0 && static_cast<size_t>(currentHit_) < hits_->size()) hit = (*hits_)[static_cast<size_t>(currentHit_)];
    Post(this, [this, hit] {
        if (hit) view_->SetSelection(hit->start, hit->end);
        view_->setFocus();
    });
    PostFindCountText(QString::fromStdString(FindCountText(currentHit_, count)));
}

void StructurePage::ClearHighlight() {
    std::lock_guard lock(searchLock_);
    ClearHighlightLocked();
}

void StructurePage::ClearHighlightLocked() {
    // Posted in order: colours cleared, caret to top with the zero count, then the idle text,
    // which replaces that count. The cleared pattern makes the next search rescan.
    Post(this, [this] { view_->ClearColoredRanges(); });
    lastPattern_.clear();
    GoToHitLocked(true, 0);
    PostFindCountText(QString::fromUtf8(kFindCountIdle));
}

void StructurePage::PostCaretToTop() {
    Post(this, [this] {
        view_->SetSelection(0, 0);
        view_->ScrollToTop();
        view_->setFocus();
    });
}

void StructurePage::PostFindCountText(const QString& text) {
    Post(this, [text] {
        // Checked when the call runs, since the frame may be gone by then.
        if (HasShell() && Shell().MainFrame != nullptr) Shell().MainFrame->SetFindCountText(text);
    });
}

bool StructurePage::AddHit(int32_t start, int32_t end) {
    std::lock_guard lock(searchLock_);
    return AddHitLocked(start, end);
}

bool StructurePage::AddHitLocked(int32_t start, int32_t end) {
    try {
        // The view may still be showing the list: it is never changed under it.
        if (hits_.use_count() > 1) hits_ = std::make_shared<std::vector<Hit>>(*hits_);
        hits_->push_back(Hit{start, end});
        return true;
    } catch (const std::bad_alloc&) {
        // Said once per search: the search goes on without the hits that do not fit.
        if (!allocationFailureShown_) {
            allocationFailureShown_ = true;
            Post(this, [this] { ShowMessageBox(this, QStringLiteral("“新建”函数异常！")); });
        }
        return false;
    }
}

std::optional<Hit> StructurePage::GetHit(int32_t index) const {
    std::lock_guard lock(searchLock_);
    if (index < 0 || static_cast<size_t>(index) >= hits_->size()) return std::nullopt;
    return (*hits_)[static_cast<size_t>(index)];
}

void StructurePage::RemoveAllHits() {
    std::lock_guard lock(searchLock_);
    RemoveAllHitsLocked();
}

// A new list rather than clear(), so a list the view still holds is left as it was.
void StructurePage::RemoveAllHitsLocked() { hits_ = std::make_shared<std::vector<Hit>>(); }

int32_t StructurePage::HitCount() const {
    std::lock_guard lock(searchLock_);
    return static_cast<int32_t>(hits_->size());
}

int32_t StructurePage::CurrentHit() const {
    std::lock_guard lock(searchLock_);
    return currentHit_;
}

std::string StructurePage::LastPattern() const {
    std::lock_guard lock(searchLock_);
    return lastPattern_;
}

}  // namespace vantle
