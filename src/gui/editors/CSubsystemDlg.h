#pragma once
// "[ 子系统 ]" (template 139): the optional header's Subsystem as one of thirteen radio buttons
// and the value text they give.

#include <vector>

#include "gui/editors/CPickerDlg.h"

class QLabel;
class QRadioButton;

namespace vantle {

class CSubsystemDlg : public CPickerDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 139;
    CSubsystemDlg(QWidget* owner, const QString& valueText);
    void accept() override;

private:
    std::vector<QRadioButton*> radios_;
    QLabel* value_;  // 1084
};

}  // namespace vantle
