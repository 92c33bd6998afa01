#pragma once
// "[ 特征/特性 ]" (template 136): the file header's Characteristics as fifteen flag boxes, the
// value they add up to and the list of the ticked flags.

#include <array>
#include <cstdint>

#include "gui/editors/CPickerDlg.h"

class QCheckBox;
class QLabel;

namespace vantle {

class CCharacteristicsDlg : public CPickerDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 136;
    CCharacteristicsDlg(QWidget* owner, const QString& valueText);
    void accept() override;

private:
    void UpdateValueFromChecks();

    std::array<QCheckBox*, 15> boxes_{};
    QLabel* value_;  // 1084
    QLabel* flags_;  // 1085
    uint16_t kept_ = 0;  // set bits no ticked box shows, handed back as they were
};

}  // namespace vantle
