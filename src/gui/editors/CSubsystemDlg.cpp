/*
 * Shows the subsystem choice as radio buttons, one for each kSubsystems entry, with the current
 * value in a label. Clicking a radio rewrites that label, and accept hands the label's text back
 * as the value.
 */
#include "gui/editors/CSubsystemDlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/editors/PickerRules.h"
#include "core/report/HeaderFields.h"

namespace vantle {

CSubsystemDlg::CSubsystemDlg(QWidget* owner, const QString& valueText)
    : CPickerDlg(owner, kTemplateId, QStringLiteral("[ 子系统 ]"), QSize(183, 177), valueText) {
    // The incoming text decides the checked radio and the value shown; an index that matches no
    // entry leaves every radio unchecked.
    const SubsystemChoice choice = SubsystemChoiceFromText(valueText_.toStdString());

    auto* value = new QGroupBox(QStringLiteral("当前值(Hex)"), this);
    value_ = new QLabel(QString::fromStdString(choice.valueText), value);
    value_->setObjectName(QStringLiteral("id1084"));
    value_->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(value))->addWidget(value_);

    auto* radiosBox = new QGroupBox(QStringLiteral("设置标志"), this);
    auto* column = new QVBoxLayout(radiosBox);
    column->setSpacing(Units().Y(1));
    auto* group = new QButtonGroup(this);
    for (size_t i = 0; i < std::size(kSubsystems); ++i) {
        const std::string_view label = kSubsystems[i].pickerLabel;
        auto* radio = new QRadioButton(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())), radiosBox);
        // Object names run upward from id1061 in table order.
        radio->setObjectName(QStringLiteral("id%1").arg(1061 + static_cast<int>(i)));
        radio->setChecked(i == choice.index);
        group->addButton(radio);
        column->addWidget(radio);
        // Each click writes the value text for its own table index i.
        connect(radio, &QRadioButton::clicked, this,
                [this, i] { value_->setText(QString::fromStdString(SubsystemValueText(i))); });
        radios_.push_back(radio);
    }

    auto* side = new QVBoxLayout;
    side->addWidget(OkButton());
    side->addWidget(CancelButton());
    side->addStretch(1);
    side->addWidget(value);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Units().X(7), Units().Y(5), Units().X(7), Units().Y(5));
    layout->addWidget(radiosBox, 1);
    layout->addLayout(side);
}

void CSubsystemDlg::accept() {
    // The returned text is read from the label, so OK without any click returns the value text
    // derived from the input.
    valueText_ = value_->text();
    CPickerDlg::accept();
}

}  // namespace vantle
