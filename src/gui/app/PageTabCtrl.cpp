/*
 * Keeps templateIds_ parallel to the tab indices. AddPage appends an id and a tab together and
 * nothing removes either, so a tab's index also indexes its id.
 */
#include "gui/app/PageTabCtrl.h"

#include <algorithm>

#include "gui/window/PageDialog.h"

namespace vantle {

PageTabCtrl::PageTabCtrl(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("id1091"));
    setDocumentMode(false);
}

bool PageTabCtrl::AddPage(const QString& title, PageDialog* page, int templateId, int) {
    // The checks come first, so a refused page is neither initialised nor shown. The fourth
    // argument is ignored.
    if (page == nullptr || PageCount() >= kMaxPages || HasPage(templateId)) return false;
    templateIds_.push_back(templateId);
    page->OnInitDialog();
    addTab(page, title);
    return true;
}

bool PageTabCtrl::SelectPage(int templateId) {
    auto it = std::find(templateIds_.begin(), templateIds_.end(), templateId);
    if (it == templateIds_.end()) return false;
    setCurrentIndex(static_cast<int>(it - templateIds_.begin()));
    return true;
}

bool PageTabCtrl::HasPage(int templateId) const {
    return std::find(templateIds_.begin(), templateIds_.end(), templateId) != templateIds_.end();
}

int PageTabCtrl::FrontTemplateId() const {
    const int index = currentIndex();
    // currentIndex is -1 when there are no tabs, which yields 0.
    return index >= 0 && index < PageCount() ? templateIds_[static_cast<size_t>(index)] : 0;
}

}  // namespace vantle
