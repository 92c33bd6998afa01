#pragma once
// A page of the main view's tab control: a child dialog that Enter and Escape never close.
//
// Its template's OK and Cancel buttons exist but stay hidden, and accepting or rejecting the page
// does nothing, so pressing Enter or Escape inside a page has no effect.

#include <QDialog>

class QPushButton;

namespace vantle {

class PageDialog : public QDialog {
    Q_OBJECT

public:
    PageDialog(int templateId, QWidget* parent = nullptr);

    int TemplateId() const { return templateId_; }

    // The page's initialisation, run once when the tab control creates the page.
    virtual void OnInitDialog() {}

public slots:
    void accept() override {}
    void reject() override {}

private:
    int templateId_;
};

}  // namespace vantle
