#pragma once
// A read-only view of a long text: the structure report.
//
// The report of a file with tens of thousands of sections runs to a million lines and more. This
// view keeps the text as the one string it is given (shared, never copied per line), indexes where
// each line starts, and lays out and paints only the lines in sight. It offers what the report
// page needs of a read-only text control: vertical and horizontal scrolling without line wrapping,
// a caret and a selection by mouse and keyboard, copying, and coloured ranges for search hits.
//
// Positions count a character (a code point of the UTF-8 text) as one and a line end as one,
// whether the line ends with "\r\n" or "\n".

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/tools/HitSearch.h"

class QMenu;
class QMimeData;
class QTextLayout;

namespace vantle {

class TextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    using Ranges = std::vector<Hit>;

    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    // Replaces the text (UTF-8); the caret goes to the top and every coloured range is dropped.
    void SetText(std::shared_ptr<const std::string> text);
    const std::shared_ptr<const std::string>& Text() const { return text_; }
    // The whole text as a QString (for tests and small texts).
    QString PlainText() const;

    int64_t Length() const { return length_; }         // in positions
    int64_t LineCount() const { return static_cast<int64_t>(lineBytes_.size()); }
    QString LineText(int64_t line) const;               // without its line end
    int64_t LineOfPosition(int64_t position) const;
    int64_t LineStartPosition(int64_t line) const;

    // Selects [anchor, caret) (either order) and scrolls the caret into sight.
    void SetSelection(int64_t anchor, int64_t caret);
    int64_t SelectionStart() const { return std::min(anchor_, caret_); }
    int64_t SelectionEnd() const { return std::max(anchor_, caret_); }
    int64_t CaretPosition() const { return caret_; }
    // The selection with "\n" line ends, as text and as UTF-8 bytes.
    QString SelectedText() const;
    QByteArray SelectedUtf8() const;

    // The right-click menu: copy the selection, select all, in the words of the toolkit's own
    // text controls. The caller owns it.
    QMenu* CreateContextMenu();

    // Ranges drawn in `color` (sorted, not overlapping); the rest is drawn in the text colour.
    void SetColoredRanges(std::shared_ptr<const Ranges> ranges, const QColor& color);
    void ClearColoredRanges();
    // The colour the character at `position` is drawn in.
    QColor TextColorAt(int64_t position) const;
    int ColoredRangeCount() const { return ranges_ ? static_cast<int>(ranges_->size()) : 0; }

    void ScrollToTop();
    int64_t FirstVisibleLine() const;
    int VisibleLineCount() const;

public slots:
    // Puts the selection on the clipboard. The clipboard holds the text this view shows, not a
    // copy of it: the line ends are converted only when a program asks for the text, so even
    // the whole report of a huge file is copied at once.
    void Copy() const;
    void SelectAll();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void BuildIndex();
    void UpdateScrollBars();
    void EnsureVisible(int64_t position);
    int LineHeight() const;
    int64_t PositionAt(const QPoint& viewportPoint) const;
    // Byte offset of `position` in the text (line ends count their bytes).
    size_t ByteOfPosition(int64_t position) const;
    // Lays out one line; QString indices and positions differ only past surrogate pairs.
    void LayoutLine(QTextLayout& layout, const QString& line) const;
    void MoveCaret(int64_t position, bool extend);
    // Clipboard data of the selection, over the shared text.
    QMimeData* SelectionMimeData() const;

    std::shared_ptr<const std::string> text_;
    std::vector<uint32_t> lineBytes_;       // byte offset where each line starts
    std::vector<uint32_t> linePositions_;   // position where each line starts
    int64_t length_ = 0;
    int64_t widestColumns_ = 0;             // columns of the widest line (wide characters count two)

    int64_t anchor_ = 0;
    int64_t caret_ = 0;
    int preferredColumn_ = -1;              // kept while the caret moves up and down

    std::shared_ptr<const Ranges> ranges_;
    QColor rangeColor_ = Qt::red;
    QColor textColor_ = Qt::black;
};

}  // namespace vantle
