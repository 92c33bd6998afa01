#include "gui/platform/FieldEdit.h"

#include <QValidator>

namespace vantle {

namespace {

// Accepts any text and turns its letters into capitals as they are typed or pasted.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new UpperCaseValidator(this));
}

}  // namespace vantle
