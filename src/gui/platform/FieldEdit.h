#pragma once
// The text field of the editors and converters: right-aligned, typed letters turned into
// capitals, scrolling horizontally, and refusing text beyond its limit (typed or pasted).

#include <QLineEdit>

namespace vantle {

class FieldEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FieldEdit(QWidget* parent = nullptr);

    // The most characters the field holds; text beyond it is refused. Set again at every load
    // where a field's width changes with the file.
    void SetLimit(int characters) { setMaxLength(characters); }
};

}  // namespace vantle
