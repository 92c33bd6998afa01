#pragma once
// The main view's tab control: up to 16 pages, each a page dialog known by its template id.

#include <QTabWidget>

#include <vector>

namespace vantle {

class PageDialog;

class PageTabCtrl : public QTabWidget {
    Q_OBJECT

public:
    static constexpr int kMaxPages = 16;

    explicit PageTabCtrl(QWidget* parent = nullptr);

    // Adds `page` under `title`. Refused when 16 pages exist, the template id is already there or
    // there is no page. The first page added is the one in front; the page's initialisation runs
    // here. `layout` is kept for callers that pass one; the view always passes 0.
    bool AddPage(const QString& title, PageDialog* page, int templateId, int layout = 0);
    // Brings the page of `templateId` to the front; false when there is none.
    bool SelectPage(int templateId);
    bool HasPage(int templateId) const;

    int PageCount() const { return static_cast<int>(templateIds_.size()); }
    // Template id of the page in front, 0 when there is none.
    int FrontTemplateId() const;

private:
    std::vector<int> templateIds_;
};

}  // namespace vantle
