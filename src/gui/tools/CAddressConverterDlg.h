#pragma once
// The address converter window: one address of the open image between VA, RVA and file offset.
//
// Every command opens a new converter; each keeps its own input and results until it is closed.
// The user picks which form to type (three radio buttons drawn as push buttons), types up to
// eight hexadecimal digits and presses "计算(&K)" (or Enter, or "刷新(&R)"); the window shows the
// other two forms, the section that holds the address, the eight bytes of the file there, and the
// image's base and alignments. "公式(&F)" unfolds the glossary and formulas below (the window
// grows by 188 pixels) and folds them again. The texts come from the core's Calculate, over the
// section list of the last structure report.

#include <QDialog>

#include "core/tools/AddressConvert.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vantle {

class FieldEdit;

class CAddressConverterDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 142;
    // How much taller the window is with the formulas unfolded.
    static constexpr int kFormulaHeight = 188;

    explicit CAddressConverterDlg(QWidget* owner = nullptr);
    ~CAddressConverterDlg() override;

    // Makes `kind` the input: its field editable and focused, the other two read-only; the
    // address and result fields are emptied.
    void SelectInput(AddressKind kind);
    AddressKind Input() const { return input_; }

    // Converts the chosen field's text through the file now open and shows every field.
    void Calculate();
    // Shows the reference fields of the file now open.
    void LoadReference();
    // Unfolds (true) or folds the formulas.
    void ShowFormula(bool shown);
    bool FormulaShown() const { return formulaShown_; }

    // The texts shown now.
    AddressFields Fields() const;

private:
    void ShowFields(const AddressFields& fields);
    void ClearResults();
    FieldEdit* AddressEdit(AddressKind kind) const;

    AddressKind input_ = AddressKind::Rva;
    bool formulaShown_ = false;
    QGroupBox* formulaBox_ = nullptr;
    int fullBoxHeight_ = 0;   // the strip's box and text at the strip's full height
    int fullTextHeight_ = 0;
    int strip_ = kFormulaHeight;  // the height the strip unfolded by
    QButtonGroup* inputButtons_;
    FieldEdit* va_;
    FieldEdit* rva_;
    FieldEdit* raw_;
    QLineEdit* section_;
    QLineEdit* data_;
    FieldEdit* imageBase_;
    FieldEdit* sectionAlignment_;
    FieldEdit* fileAlignment_;
    QPlainTextEdit* formula_;
    QPushButton* formulaButton_;
};

}  // namespace vantle
