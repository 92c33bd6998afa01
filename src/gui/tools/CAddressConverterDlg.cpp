/*
 * Builds a fixed-size window, laid out in dialog units, with three address fields (VA, RVA, raw),
 * two information fields, three reference fields and a foldable formula strip. A group of
 * checkable push buttons picks which address field takes input; SelectInput records that kind in
 * input_, makes the other two fields read-only and clears old results. Calculate, reached from
 * both the calculate and refresh buttons, reads the chosen field, opens the current file afresh
 * and hands both to vantle::Calculate; ShowFields writes all eight fields back. LoadReference
 * fills the fields the same way at construction. The formula button grows or shrinks the fixed
 * height using heights saved in the constructor.
 */
#include "gui/tools/CAddressConverterDlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>

#include "core/image/ImageFile.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/DialogUnits.h"
#include "gui/platform/FieldEdit.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/WindowPlacement.h"

namespace vantle {

namespace {

// The window's width and the height of everything above the formulas, in dialog units.
constexpr int kWidthUnits = 230;
// The buttons' bottom edge is at 168 + 14 = 182, so the folded window ends 4 units below them.
constexpr int kFoldedUnits = 186;

// Produces names such as id1001, by which the screenshot code finds fields and buttons with
// findChild.
QString IdName(int id) { return QStringLiteral("id%1").arg(id); }

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// A read-only field shows the window's colour behind its text, as on the platform the program
// comes from, so the user sees at once which address field takes input.
void SetReadOnly(QLineEdit* edit, bool readOnly) {
    // Reads the parent's palette, so the edit must already have a parent; every edit here is
    // created with the dialog as its parent.
    edit->setReadOnly(readOnly);
    QPalette colors = edit->palette();
    colors.setBrush(QPalette::Base, readOnly ? edit->parentWidget()->palette().brush(QPalette::Window)
                                             : edit->parentWidget()->palette().brush(QPalette::Base));
    edit->setPalette(colors);
}

// The file now open, or nothing when there is none or it cannot be opened.
std::optional<ImageFile> OpenCurrentFile() {
    // Opens the file afresh on each call, so each calculation reads the file as it is on disk at
    // that moment.
    const std::string& path = Shell().CurrentFilePath;
    if (path.empty()) return std::nullopt;
    return ImageFile::Open(path);
}

}  // namespace

// The button group is a child of the dialog and is deleted with it.
CAddressConverterDlg::CAddressConverterDlg(QWidget* owner)
    : QDialog(owner),
      inputButtons_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("dlg%1").arg(kTemplateId));
    setWindowTitle(QStringLiteral("[ 虚拟地址与文件偏移地址相互转换 ]"));
    // The dialog deletes itself once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(DialogFont());
    // Converts dialog units to pixels from this font, so the whole layout scales with the dialog
    // font.
    const DialogUnits du(font());
    auto place = [&du](QWidget* widget, int x, int y, int width, int height) {
        widget->setGeometry(du.Rect(x, y, width, height));
    };
    auto group = [&](const char* title, int x, int y, int width, int height) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        place(box, x, y, width, height);
        return box;
    };
    auto label = [&](const char* text, int y) {
        auto* shown = new QLabel(QString::fromUtf8(text), this);
        place(shown, 14, y + 2, 62, 9);
        return shown;
    };
    auto field = [&](int id, int x, int y, int width, int height) {
        auto* edit = new FieldEdit(this);
        edit->setObjectName(IdName(id));
        place(edit, x, y, width, height);
        return edit;
    };

    // The input: three radio buttons drawn as push buttons, each beside its address field.
    group("地址", 7, 4, 216, 60);
    // Each button's y matches the y of its field below (15, 30, 45), so a button and its field
    // share a row.
    const struct {
        int id;
        AddressKind kind;
        int y;
    } inputs[] = {{1061, AddressKind::Va, 15}, {1062, AddressKind::Rva, 30}, {1063, AddressKind::Raw, 45}};
    // Enter in a field calculates; a push button that has the focus takes Enter itself, except
    // the radio and check buttons drawn as push buttons.
    for (const auto& input : inputs) {
        // The label is taken from the table at the kind's index, so the first three table entries
        // belong to the address kinds; the labels further down use indices 3 to 7.
        auto* button = new QPushButton(QString::fromUtf8(kAddressFieldLabels[static_cast<size_t>(input.kind)].label), this);
        button->setObjectName(IdName(input.id));
        button->setCheckable(true);
        button->setAutoDefault(false);
        place(button, 14, input.y, 90, 13);
        // The button's id in the group is the kind's value, which idClicked hands back to
        // SelectInput.
        inputButtons_->addButton(button, static_cast<int>(input.kind));
    }
    inputButtons_->setExclusive(true);
    va_ = field(1000, 110, 15, 106, 13);
    rva_ = field(1001, 110, 30, 106, 13);
    raw_ = field(1002, 110, 45, 106, 13);
    for (FieldEdit* edit : {va_, rva_, raw_}) edit->SetLimit(kAddressFieldLimit);

    group("信息", 7, 67, 216, 40);
    label(kAddressFieldLabels[3].label, 78);
    section_ = new QLineEdit(this);
    section_->setObjectName(IdName(1003));
    place(section_, 78, 78, 138, 12);
    label(kAddressFieldLabels[4].label, 92);
    data_ = new QLineEdit(this);
    data_->setObjectName(IdName(1007));
    place(data_, 78, 92, 138, 12);

    group("参考", 7, 110, 216, 54);
    label(kAddressFieldLabels[5].label, 121);
    imageBase_ = field(1004, 78, 121, 138, 12);
    label(kAddressFieldLabels[6].label, 135);
    sectionAlignment_ = field(1005, 78, 135, 138, 12);
    label(kAddressFieldLabels[7].label, 149);
    fileAlignment_ = field(1006, 78, 149, 138, 12);
    // The information and reference fields never take input; SelectInput later decides which
    // address fields do.
    for (QLineEdit* edit : {section_, data_, static_cast<QLineEdit*>(imageBase_),
                            static_cast<QLineEdit*>(sectionAlignment_), static_cast<QLineEdit*>(fileAlignment_)})
        SetReadOnly(edit, true);

    formulaButton_ = new QPushButton(QStringLiteral("公式(&F)"), this);
    formulaButton_->setObjectName(IdName(1046));
    formulaButton_->setCheckable(true);
    formulaButton_->setAutoDefault(false);
    place(formulaButton_, 7, 168, 50, 14);
    auto* calculate = new QPushButton(QStringLiteral("计算(&K)"), this);
    calculate->setObjectName(IdName(1));
    // As the default button, Calculate takes Enter pressed in any field.
    calculate->setDefault(true);
    place(calculate, 73, 168, 48, 14);
    auto* refresh = new QPushButton(QStringLiteral("刷新(&R)"), this);
    refresh->setObjectName(IdName(3));
    // Refresh runs the same Calculate as the calculate button, as the connections below show.
    place(refresh, 124, 168, 48, 14);
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(IdName(2));
    place(close, 175, 168, 48, 14);

    // The formulas fill the strip that unfolds below the buttons.
    const int folded = du.Y(kFoldedUnits);
    formulaBox_ = new QGroupBox(this);
    QGroupBox* formulaBox = formulaBox_;
    // The box starts 2 units above the folded bottom edge, so nearly all of it lies below the
    // folded window until ShowFormula makes the window taller. Its height mixes kFormulaHeight,
    // which is in pixels, with a value in units.
    formulaBox->setGeometry(du.X(7), folded - du.Y(2), du.X(216), kFormulaHeight - du.Y(3));
    formula_ = new QPlainTextEdit(this);
    formula_->setObjectName(IdName(1088));
    formula_->setReadOnly(true);
    formula_->setLineWrapMode(QPlainTextEdit::NoWrap);
    formula_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    formula_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    formula_->setPlainText(QString::fromUtf8(kAddressFormulaText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The text is a child of the dialog, not of the box, so its geometry is the box's own
    // rectangle inset by 5 units at the sides, 6 at the top and 4 at the bottom.
    formula_->setGeometry(formulaBox->geometry().adjusted(du.X(5), du.Y(6), -du.X(5), -du.Y(4)));
    // The full heights are kept so that each showing cuts from these values, not from a size
    // already cut at an earlier showing.
    fullBoxHeight_ = formulaBox->height();
    fullTextHeight_ = formula_->height();

    connect(inputButtons_, &QButtonGroup::idClicked, this,
            [this](int kind) { SelectInput(static_cast<AddressKind>(kind)); });
    connect(formulaButton_, &QPushButton::toggled, this, &CAddressConverterDlg::ShowFormula);
    connect(calculate, &QPushButton::clicked, this, &CAddressConverterDlg::Calculate);
    connect(refresh, &QPushButton::clicked, this, &CAddressConverterDlg::Calculate);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Folded at first, centred on the desktop, with RVA as the input.
    CenterOnScreen(this, QSize(du.X(kWidthUnits), folded));
    // Fixes the window at its folded size; ShowFormula later changes the fixed height.
    setFixedSize(size());
    // SelectInput runs first because it clears the address and information fields; LoadReference
    // then fills the fields without its values being wiped.
    SelectInput(AddressKind::Rva);
    LoadReference();
}

CAddressConverterDlg::~CAddressConverterDlg() = default;

FieldEdit* CAddressConverterDlg::AddressEdit(AddressKind kind) const {
    switch (kind) {
        case AddressKind::Va: return va_;
        case AddressKind::Rva: return rva_;
        case AddressKind::Raw: return raw_;
    }
    // A value outside the three kinds falls back to the RVA field.
    return rva_;
}

void CAddressConverterDlg::SelectInput(AddressKind kind) {
    input_ = kind;
    // Checks the button as well, because a call from code, as in the constructor, does not click
    // it.
    inputButtons_->button(static_cast<int>(kind))->setChecked(true);
    for (AddressKind each : {AddressKind::Va, AddressKind::Rva, AddressKind::Raw})
        SetReadOnly(AddressEdit(each), each != kind);
    AddressEdit(kind)->setFocus();
    // Old results are cleared so they are not read as results for the new input.
    ClearResults();
}

void CAddressConverterDlg::ClearResults() {
    // The three reference fields are left as they are.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(va_), static_cast<QLineEdit*>(rva_),
                            static_cast<QLineEdit*>(raw_), section_, data_})
        edit->clear();
}

void CAddressConverterDlg::LoadReference() {
    // Passes the fields as they stand; vantle::LoadReference fills them for the open file, or gets
    // nullptr when no file is open, and all eight fields are written back.
    AddressFields fields = Fields();
    std::optional<ImageFile> file = OpenCurrentFile();
    vantle::LoadReference(file ? &*file : nullptr, fields);
    ShowFields(fields);
}

void CAddressConverterDlg::Calculate() {
    // Reads the field of the selected kind; with the RVA kind selected by the constructor, text
    // 1008 typed into the RVA field is what gets converted.
    const std::string input = AddressEdit(input_)->text().toStdString();
    std::optional<ImageFile> file = OpenCurrentFile();
    // The result replaces all eight fields, the input field included, using the shell's section
    // list.
    ShowFields(vantle::Calculate(input_, input, file ? &*file : nullptr, Shell().Sections));
}

void CAddressConverterDlg::ShowFormula(bool shown) {
    if (formulaButton_->isChecked() != shown) formulaButton_->setChecked(shown);  // comes back here
    // When setChecked above re-enters this method, the inner call does the resize and sets
    // formulaShown_, so the outer call stops here and the window changes size only once.
    if (shown == formulaShown_) return;
    formulaShown_ = shown;
    // Left, top and width stay; only the bottom edge moves, by the strip's height. On a screen
    // too short for the whole strip (a large scale factor) the strip is as tall as the screen
    // allows, its text scrolling, and the window moves up as far as it must.
    if (shown) {
        const int room = AvailableArea(this).height() - FrameAllowance(this).top() - FrameAllowance(this).bottom();
        // For example, room 500 and a window 400 tall leave 100, so the strip is 100 and box and
        // text each lose kFormulaHeight − 100. With ample room the strip is the full
        // kFormulaHeight and nothing is cut; with no room it is 0.
        strip_ = std::clamp(room - height(), 0, kFormulaHeight);
        const int cut = kFormulaHeight - strip_;
        formulaBox_->resize(formulaBox_->width(), fullBoxHeight_ - cut);
        // The text is shorter than its box, so a cut that fits the box can exceed the text's
        // height; max keeps that height from going negative.
        formula_->resize(formula_->width(), std::max(0, fullTextHeight_ - cut));
    }
    // Hiding subtracts the strip_ saved when the strip was shown, so the window returns exactly to
    // its folded height.
    setFixedSize(width(), height() + (shown ? strip_ : -strip_));
    if (shown) BringFrameInside(this);
}

// Reads all eight texts, whether typed or last shown.
AddressFields CAddressConverterDlg::Fields() const {
    AddressFields fields;
    fields.va = va_->text().toStdString();
    fields.rva = rva_->text().toStdString();
    fields.raw = raw_->text().toStdString();
    fields.section = section_->text().toStdString();
    fields.data = data_->text().toStdString();
    fields.imageBase = imageBase_->text().toStdString();
    fields.sectionAlignment = sectionAlignment_->text().toStdString();
    fields.fileAlignment = fileAlignment_->text().toStdString();
    return fields;
}

void CAddressConverterDlg::ShowFields(const AddressFields& fields) {
    va_->setText(Text(fields.va));
    rva_->setText(Text(fields.rva));
    raw_->setText(Text(fields.raw));
    section_->setText(Text(fields.section));
    data_->setText(Text(fields.data));
    imageBase_->setText(Text(fields.imageBase));
    sectionAlignment_->setText(Text(fields.sectionAlignment));
    fileAlignment_->setText(Text(fields.fileAlignment));
    // Long texts show from their start.
    for (QLineEdit* edit : {section_, data_}) edit->setCursorPosition(0);
}

}  // namespace vantle
