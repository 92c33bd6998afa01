/*
 * Builds the Characteristics picker: one check box per entry of the file characteristics table, a
 * label with the hex value and a label listing the set flags. The constructor parses the incoming
 * text, ticks the boxes from it and stores the value's hidden bits in kept_. Each click removes
 * that box's bit from kept_ and recomputes both labels from the boxes plus kept_. On accept, the
 * text the value label shows becomes the result.
 */
#include "gui/editors/CCharacteristicsDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/editors/PickerRules.h"
#include "core/report/FileHeaderTables.h"

namespace vantle {

CCharacteristicsDlg::CCharacteristicsDlg(QWidget* owner, const QString& valueText)
    : CPickerDlg(owner, kTemplateId, QStringLiteral("[ 特征/特性 ]"), QSize(319, 207), valueText) {
    auto* flagsBox = new QGroupBox(QStringLiteral("设置标志"), this);
    auto* flagColumn = new QVBoxLayout(flagsBox);
    flagColumn->setSpacing(Units().Y(1));
    const int32_t value = ReadSignedHex(valueText_.toStdString());
    const CharacteristicsChecks checks = SetChecksFromValue(value);
    kept_ = HiddenCharacteristics(value);
    // Box i shows table entry i, so the table must have at least as many entries as boxes_.
    for (size_t i = 0; i < boxes_.size(); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kFileCharacteristicsTable[i].pickerLabel.data(),
                                                    static_cast<qsizetype>(kFileCharacteristicsTable[i].pickerLabel.size())),
                                  flagsBox);
        // Object names run from "id1046" for box 0 to "id1060" for box 14.
        box->setObjectName(QStringLiteral("id%1").arg(1046 + static_cast<int>(i)));
        box->setChecked(checks[i]);
        const uint16_t flag = kFileCharacteristicsTable[i].value;
        // Each lambda captures its own box's flag by value.
        connect(box, &QCheckBox::clicked, this, [this, flag] {
            // The box now decides its bit, kept or not before.
            kept_ = static_cast<uint16_t>(kept_ & ~flag);
            UpdateValueFromChecks();
        });
        flagColumn->addWidget(box);
        boxes_[i] = box;
    }

    auto* valueBox = new QGroupBox(QStringLiteral("当前值(Hex)"), this);
    value_ = new QLabel(valueBox);
    value_->setObjectName(QStringLiteral("id1084"));
    value_->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(valueBox))->addWidget(value_);

    auto* listBox = new QGroupBox(this);
    flags_ = new QLabel(listBox);
    flags_->setObjectName(QStringLiteral("id1085"));
    auto* listRow = new QHBoxLayout(listBox);
    listRow->addWidget(new QLabel(QStringLiteral("标志："), listBox));
    listRow->addWidget(flags_, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(OkButton());
    side->addWidget(CancelButton());
    side->addStretch(1);
    side->addWidget(valueBox);
    auto* top = new QHBoxLayout;
    top->addWidget(flagsBox, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(7), Units().Y(5), Units().X(7), Units().Y(5));
    layout->addLayout(top, 1);
    layout->addWidget(listBox);

    // Fills both labels once before the dialog shows; without it they stay empty until the first
    // click.
    UpdateValueFromChecks();
}

void CCharacteristicsDlg::UpdateValueFromChecks() {
    CharacteristicsChecks checks{};
    for (size_t i = 0; i < boxes_.size(); ++i) checks[i] = boxes_[i]->isChecked();
    // The vantle:: qualifier reaches the free function, which the member of the same name would
    // otherwise hide.
    CharacteristicsValue shown = vantle::UpdateValueFromChecks(checks, kept_);
    value_->setText(QString::fromStdString(shown.valueText));
    flags_->setText(QString::fromStdString(shown.flagList));
}

void CCharacteristicsDlg::accept() {
    // The result is the value label's text, so it matches exactly what was last shown.
    valueText_ = value_->text();
    CPickerDlg::accept();
}

}  // namespace vantle
