#pragma once
// The "文件信息" page: a read-only text with a hint or the file information of the file now open.

#include <QPlainTextEdit>

#include "core/report/FileInfoPage.h"
#include "gui/window/PageDialog.h"

namespace vantle {

class FileInfoPage : public PageDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 130;

    explicit FileInfoPage(QWidget* parent = nullptr);
    ~FileInfoPage() override;

    // Shows the page text of `mode` for the file now open (the mode-3 summary reads the section
    // list the structure report has just rebuilt).
    void ShowFileInfoText(FileInfoMode mode);

    void OnInitDialog() override;

    FileInfoMode Mode() const { return mode_; }
    // The text shown, as the core wrote it (UTF-8, "\r\n" line ends).
    const std::string& PageText() const { return text_; }
    QPlainTextEdit* TextControl() const { return edit_; }

private:
    QPlainTextEdit* edit_;
    FileInfoMode mode_ = FileInfoMode::DropHint;
    std::string text_;
};

}  // namespace vantle
