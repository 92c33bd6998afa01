#pragma once
// The pickers that offer the known values of a field in a drop-down list: machine (template
// 135) and debug type (template 145). The list cannot be typed into and keeps its entries in
// table order; the text handed back is the selected entry's value.

#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include "gui/editors/CPickerDlg.h"

class QComboBox;

namespace vantle {

class CListPickerDlg : public CPickerDlg {
    Q_OBJECT
public:
    // The combo box (id 1090).
    QComboBox* List() const { return list_; }
    void accept() override;

protected:
    struct Rules {
        std::vector<std::string> entries;                 // the list, in table order
        std::function<int(std::string_view)> indexFromText;  // -1: no selection
        std::function<std::string(int)> textFromIndex;       // for the selection or -1
    };
    CListPickerDlg(QWidget* owner, int templateId, const QString& caption, const QString& valueText, Rules rules);

private:
    Rules rules_;
    QComboBox* list_;
};

// "[ 运行平台 ]": the 28 machines.
class CMachineDlg : public CListPickerDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 135;
    CMachineDlg(QWidget* owner, const QString& valueText);
};

// "[ 类型 ]": the 12 debug types.
class CDebugTypeDlg : public CListPickerDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 145;
    CDebugTypeDlg(QWidget* owner, const QString& valueText);
};

}  // namespace vantle
