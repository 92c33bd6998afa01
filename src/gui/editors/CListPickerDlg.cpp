/*
 * Builds a modal picker around a combo box that cannot be typed into, driven by a Rules set: the
 * entries, a text-to-index function for the first selection, and an index-to-text function for the
 * value handed back on OK. CMachineDlg and CDebugTypeDlg each supply these functions and the
 * entries that Entries builds from their tables.
 */
#include "gui/editors/CListPickerDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/editors/PickerRules.h"
#include "core/report/FileHeaderTables.h"
#include "core/report/HeaderFields.h"
#include "gui/platform/Fonts.h"

namespace vantle {

namespace {

// Calls entryText for indexes 0 to N-1 in order, so list entry i stands for table index i, the
// index that textFromIndex is given later.
template <size_t N, class EntryText>
std::vector<std::string> Entries(EntryText entryText) {
    std::vector<std::string> entries;
    for (size_t i = 0; i < N; ++i) entries.push_back(entryText(i));
    return entries;
}

}  // namespace

CListPickerDlg::CListPickerDlg(QWidget* owner, int templateId, const QString& caption, const QString& valueText,
                               Rules rules)
    : CPickerDlg(owner, templateId, caption, QSize(231, 53), valueText),
      rules_(std::move(rules)),
      list_(new QComboBox(this)) {
    list_->setObjectName(QStringLiteral("id1090"));
    list_->setEditable(false);
    // The entries are padded with blanks into columns: a font of one width for every character.
    list_->setFont(ReportFont());
    for (const std::string& entry : rules_.entries) list_->addItem(QString::fromStdString(entry));
    // When indexFromText returns -1, as for a value the table lacks, the combo starts with no
    // selection.
    list_->setCurrentIndex(rules_.indexFromText(valueText_.toStdString()));

    auto* choose = new QHBoxLayout;
    choose->addWidget(new QLabel(QStringLiteral("选择："), this));
    choose->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton());
    buttons->addWidget(CancelButton());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(7), Units().Y(7), Units().X(7), Units().Y(5));
    layout->addLayout(choose);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // The list takes the keys first: the arrows choose at once.
    setTabOrder(list_, OkButton());
    setTabOrder(OkButton(), CancelButton());
    // Focus starts on the list, so the arrow keys change the selection at once.
    list_->setFocus();
}

void CListPickerDlg::accept() {
    // With no entry chosen the text stays as it was: a value the list lacks is not wiped.
    if (list_->currentIndex() >= 0)
        valueText_ = QString::fromStdString(rules_.textFromIndex(list_->currentIndex()));
    // The base accept ends the dialog as Accepted, and RunPicker then reads valueText_.
    CPickerDlg::accept();
}

CMachineDlg::CMachineDlg(QWidget* owner, const QString& valueText)
    : CListPickerDlg(owner, kTemplateId, QStringLiteral("[ 运行平台 ]"), valueText,
                     {Entries<kMachineTable.size()>(MachineEntryText), MachineIndexFromText, MachineTextFromIndex}) {}

CDebugTypeDlg::CDebugTypeDlg(QWidget* owner, const QString& valueText)
    : CListPickerDlg(owner, kTemplateId, QStringLiteral("[ 类型 ]"), valueText,
                     {Entries<kDebugTypes.size()>(DebugTypeEntryText), DebugTypeIndexFromText,
                      DebugTypeTextFromIndex}) {}

}  // namespace vantle
