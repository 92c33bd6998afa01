#include "gui/app/FileInfoPage.h"

#include <QVBoxLayout>

#include "gui/app/ShellGlobals.h"
#include "gui/platform/Fonts.h"

namespace vantle {

FileInfoPage::FileInfoPage(QWidget* parent) : PageDialog(kTemplateId, parent), edit_(new QPlainTextEdit(this)) {
    edit_->setObjectName(QStringLiteral("id1089"));
    edit_->setReadOnly(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The summary aligns its colons with blanks: it needs the report's monospace CJK font.
    edit_->setFont(ReportFont());
    QPalette colors = edit_->palette();
    colors.setColor(QPalette::Base, Qt::white);
    colors.setColor(QPalette::Text, Qt::black);
    edit_->setPalette(colors);

    auto* layout = new QVBoxLayout(this);
    // The text control sits 6 pixels in from the page's left and top edges, 3 from its right and
    // 5 from its bottom.
    layout->setContentsMargins(6, 6, 3, 5);
    layout->addWidget(edit_);
    Shell().TheFileInfoPage = this;
}

FileInfoPage::~FileInfoPage() {
    if (HasShell() && Shell().TheFileInfoPage == this) Shell().TheFileInfoPage = nullptr;
}

void FileInfoPage::OnInitDialog() { ShowFileInfoText(FileInfoMode::DropHint); }

void FileInfoPage::ShowFileInfoText(FileInfoMode mode) {
    mode_ = mode;
    text_ = FileInfoPageText(mode, Shell().CurrentFilePath, Shell().Sections);
    QString shown = QString::fromUtf8(text_.data(), static_cast<qsizetype>(text_.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit_->setPlainText(shown);
}

}  // namespace vantle
