/*
 * Shows a large read-only UTF-8 text held in a shared string, with caret, selection, coloured
 * ranges and copying, and never converts the whole text to UTF-16. BuildIndex records each line's
 * first byte and first position, and each line end counts as one position. All other methods map
 * between positions, lines, bytes and QString indexes through these two arrays. Only visible lines
 * become QStrings, each laid out by its own QTextLayout at paint time. Copies reach the clipboard
 * as a mime object that shares the text and converts it only when a program asks.
 */
#include "gui/platform/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStyleHints>
#include <QTextLayout>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/tools/TextPositions.h"

namespace vantle {

namespace {

// Pixels between the viewport's left edge and the first character.
constexpr int kLeftMargin = 2;
// Tab stops fall every eight widths of the digit zero.
constexpr int kTabColumns = 8;

// QString index of code point `column` (clamped to the string).
int IndexOfColumn(const QString& line, int64_t column) {
    // A surrogate pair is one code point but two QString units. For example, column 2 of "a😀b" is
    // index 3.
    int index = 0;
    for (int64_t c = 0; c < column && index < line.size(); ++c) {
        index += (line[index].isHighSurrogate() && index + 1 < line.size() && line[index + 1].isLowSurrogate()) ? 2 : 1;
    }
    return index;
}

// Code points before QString index `index`.
int64_t ColumnOfIndex(const QString& line, int index) {
    int64_t column = 0;
    // An index that falls inside a pair counts the whole pair. For example, index 2 of "a😀b" gives
    // column 2.
    for (int i = 0; i < index && i < line.size(); ++column) {
        i += (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) ? 2 : 1;
    }
    return column;
}

// Word characters decide how far a double-click selection reaches.
bool IsWordCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Asks the kernel to back a large new buffer with huge pages. Writing tens of megabytes into
// fresh memory otherwise takes a page fault per 4 KiB, which costs far more than the copying.
void PreferHugePages(char* data, size_t size) {
#ifdef MADV_HUGEPAGE
    // Huge pages are 2 MiB, and buffers under 8 MiB are left alone.
    constexpr uintptr_t kHugePage = uintptr_t{1} << 21;
    if (size < 4 * kHugePage) return;
    // The start is rounded up and the end rounded down to 2 MiB boundaries, so only whole huge
    // pages inside the buffer are advised.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
    // Only advice: where the system has no huge pages to give, nothing changes.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

// `size` bytes from `bytes` with every "\r\n" turned into "\n", in one pass over the bytes.
QByteArray WithLfLineEnds(const char* bytes, size_t size) {
    // The buffer is sized for the case with no CR LF pairs, then truncated to what was written.
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    PreferHugePages(out.data(), size);
    char* to = out.data();
    const char* from = bytes;
    const char* const end = bytes + size;
    while (from < end) {
        // memchr finds each '\r', so every run without one is copied as a block.
        const void* found = std::memchr(from, '\r', static_cast<size_t>(end - from));
        const char* cr = found ? static_cast<const char*>(found) : end;
        std::memcpy(to, from, static_cast<size_t>(cr - from));
        to += cr - from;
        from = cr;
        if (cr == end) break;
        // A '\r' before '\n' goes; a lone '\r' stays.
        if (cr + 1 < end && cr[1] == '\n') {
            ++from;
        } else {
            *to++ = '\r';
            ++from;
        }
    }
    // Each CR LF pair dropped one byte, so the result is shorter by the number of pairs.
    out.truncate(to - out.data());
    return out;
}

// UTF-8 `bytes` as text, decoded into one buffer taken at its full size: the size the decoder
// says it may write, not a count of our own.
QString Utf16Of(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // requiredSpace is an upper bound for this input, so appendToBuffer stays inside the buffer;
    // the text is then cut to what was written.
    const qsizetype room = decoder.requiredSpace(bytes.size());
    QString text(room, Qt::Uninitialized);
    PreferHugePages(reinterpret_cast<char*>(text.data()), static_cast<size_t>(room) * sizeof(QChar));
    const QChar* end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    return text;
}

// Clipboard data over a range of a shared text. A program that pastes gets the range with "\n"
// line ends, converted when it asks; until then the clipboard costs nothing beyond the text the
// view already holds (which it keeps alive while it owns the clipboard).
class SharedTextMimeData : public QMimeData {
public:
    // Keeps a reference to the shared text and a byte range; no bytes are copied here.
    SharedTextMimeData(std::shared_ptr<const std::string> text, size_t from, size_t to)
        : text_(std::move(text)), from_(from), to_(to) {}

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& mimeType) const override { return IsText(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (!IsText(mimeType)) return {};
        // The range is converted again on every request; nothing is cached.
        QByteArray bytes = WithLfLineEnds(text_->data() + from_, to_ - from_);
        // A QString request gets UTF-16; any other type gets the UTF-8 bytes.
        if (type.id() == QMetaType::QString) return Utf16Of(bytes);
        return bytes;
    }

private:
    static bool IsText(const QString& mimeType) {
        // Only plain text, with or without the UTF-8 charset, is offered.
        return mimeType == QLatin1String("text/plain") || mimeType == QLatin1String("text/plain;charset=utf-8");
    }

    std::shared_ptr<const std::string> text_;
    size_t from_;
    size_t to_;
};

// "\t" and the shortcut of `key`, as the toolkit's text controls show it in their menus.
QString ShortcutSuffix(QKeySequence::StandardKey key) {
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    // There is no suffix when the application or style hides shortcuts in context menus, or when
    // the key has no binding on this platform.
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) ||
        !QGuiApplication::styleHints()->showShortcutsInContextMenus() || shortcut.isEmpty())
        return {};
    return QLatin1Char('\t') + shortcut;
}

}  // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    // No automatic fill, because paintEvent paints the background itself.
    viewport()->setAutoFillBackground(false);
    QPalette colors = palette();
    // Fixed black on white, whatever the style's palette.
    colors.setColor(QPalette::Base, Qt::white);
    colors.setColor(QPalette::Text, Qt::black);
    setPalette(colors);
    // Starting with an empty text means the line index always holds at least one line.
    SetText(std::make_shared<const std::string>());
}

TextView::~TextView() = default;

void TextView::SetText(std::shared_ptr<const std::string> text) {
    // A null text counts as empty. Ranges, selection and the remembered column are cleared because
    // their positions belong to the old text.
    text_ = text ? std::move(text) : std::make_shared<const std::string>();
    ranges_.reset();
    anchor_ = caret_ = 0;
    preferredColumn_ = -1;
    BuildIndex();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // This must come after BuildIndex, because the scroll ranges depend on the line count and the
    // widest line.
    UpdateScrollBars();
    viewport()->update();
}

void TextView::BuildIndex() {
    const std::string& s = *text_;
    // Offsets are kept in 32 bits; a report never comes near 4 GiB.
    const size_t size = std::min<size_t>(s.size(), std::numeric_limits<uint32_t>::max() - 1);
    const char* bytes = s.data();
    lineBytes_.clear();
    linePositions_.clear();
    lineBytes_.push_back(0);
    linePositions_.push_back(0);
    uint64_t position = 0;
    int64_t widest = 0;
    const std::string_view all(bytes, size);
    for (size_t start = 0;;) {
        const LineExtent line = MeasureLine(all, start);
        position += static_cast<uint64_t>(line.positions);
        widest = std::max(widest, line.columns);
        // A line without a line end is the last line and ends the loop.
        if (!line.hasLineEnd) break;
        start = line.next;
        lineBytes_.push_back(static_cast<uint32_t>(start));
        // Positions are capped at UINT32_MAX rather than wrapped.
        linePositions_.push_back(static_cast<uint32_t>(std::min<uint64_t>(position, std::numeric_limits<uint32_t>::max())));
    }
    // The total position count, which is the upper bound for the caret and the anchor.
    length_ = static_cast<int64_t>(position);
    widestColumns_ = widest;
}

QString TextView::PlainText() const { return QString::fromUtf8(text_->data(), static_cast<qsizetype>(text_->size())); }

QString TextView::LineText(int64_t line) const {
    if (line < 0 || line >= LineCount()) return {};
    const size_t index = static_cast<size_t>(line);
    const std::string& s = *text_;
    size_t start = lineBytes_[index];
    // The next line's start minus one drops the '\n'; the last line runs to the end of the indexed
    // bytes.
    size_t end = index + 1 < lineBytes_.size() ? lineBytes_[index + 1] - 1 : std::min<size_t>(s.size(), std::numeric_limits<uint32_t>::max() - 1);
    // A '\r' before that '\n' is dropped too, so CR LF lines show without it.
    if (index + 1 < lineBytes_.size() && end > start && s[end - 1] == '\r') --end;
    return QString::fromUtf8(s.data() + start, static_cast<qsizetype>(end - start));
}

int64_t TextView::LineOfPosition(int64_t position) const {
    if (position <= 0) return 0;
    auto it = std::upper_bound(linePositions_.begin(), linePositions_.end(), static_cast<uint64_t>(position),
                               [](uint64_t value, uint32_t start) { return value < start; });
    return static_cast<int64_t>(it - linePositions_.begin()) - 1;
}

int64_t TextView::LineStartPosition(int64_t line) const {
    if (line <= 0) return 0;
    // A line past the last one gives the end of the text.
    if (line >= LineCount()) return length_;
    return linePositions_[static_cast<size_t>(line)];
}

// Positions of a line's characters, not counting its line end.
static int64_t LineLength(const std::vector<uint32_t>& starts, int64_t total, int64_t line) {
    const size_t index = static_cast<size_t>(line);
    // The next start minus the one position of the line end. For example, starts 0 and 4 give a
    // length of 3.
    if (index + 1 < starts.size()) return static_cast<int64_t>(starts[index + 1]) - starts[index] - 1;
    return total - starts[index];
}

size_t TextView::ByteOfPosition(int64_t position) const {
    // Walks from the line's first byte one character at a time, skipping bytes that
    // StartsCharacter rejects, so the cost grows with the column and not with the text.
    position = std::clamp<int64_t>(position, 0, length_);
    const int64_t line = LineOfPosition(position);
    const std::string& s = *text_;
    size_t byte = lineBytes_[static_cast<size_t>(line)];
    int64_t column = position - LineStartPosition(line);
    while (column > 0 && byte < s.size()) {
        ++byte;
        while (byte < s.size() && !StartsCharacter(static_cast<unsigned char>(s[byte]))) ++byte;
        --column;
    }
    return byte;
}

void TextView::SetSelection(int64_t anchor, int64_t caret) {
    anchor_ = std::clamp<int64_t>(anchor, 0, length_);
    caret_ = std::clamp<int64_t>(caret, 0, length_);
    // Forgets the column that Up and Down return to.
    preferredColumn_ = -1;
    EnsureVisible(caret_);
    viewport()->update();
}

QByteArray TextView::SelectedUtf8() const {
    if (SelectionStart() == SelectionEnd()) return {};
    const size_t from = ByteOfPosition(SelectionStart());
    const size_t to = ByteOfPosition(SelectionEnd());
    // The selected bytes, with CR LF turned into LF.
    return WithLfLineEnds(text_->data() + from, to - from);
}

QString TextView::SelectedText() const { return Utf16Of(SelectedUtf8()); }

QMimeData* TextView::SelectionMimeData() const {
    // The mime object holds the same shared text, so it stays valid after SetText replaces the
    // view's text.
    return new SharedTextMimeData(text_, ByteOfPosition(SelectionStart()), ByteOfPosition(SelectionEnd()));
}

void TextView::SetColoredRanges(std::shared_ptr<const Ranges> ranges, const QColor& color) {
    ranges_ = std::move(ranges);
    rangeColor_ = color;
    viewport()->update();
}

void TextView::ClearColoredRanges() {
    ranges_.reset();
    viewport()->update();
}

QColor TextView::TextColorAt(int64_t position) const {
    if (ranges_) {
        // Ranges are half-open and searched by their ends, so they must be ordered by ascending
        // end. The first range that ends after the position contains it if it starts at or before
        // it.
        auto it = std::upper_bound(ranges_->begin(), ranges_->end(), position,
                                   [](int64_t value, const Hit& hit) { return value < hit.end; });
        if (it != ranges_->end() && it->start <= position) return rangeColor_;
    }
    return textColor_;
}

void TextView::ScrollToTop() {
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

// The vertical scroll bar counts lines, so its value is the first line shown.
int64_t TextView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

int TextView::LineHeight() const { return std::max(1, QFontMetrics(font()).height()); }

// Counts only whole lines, and never fewer than one.
int TextView::VisibleLineCount() const { return std::max(1, viewport()->height() / LineHeight()); }

void TextView::Copy() const {
    if (SelectionStart() != SelectionEnd()) QApplication::clipboard()->setMimeData(SelectionMimeData());
}

void TextView::SelectAll() {
    anchor_ = 0;
    // Unlike SetSelection, this does not scroll the caret into view.
    caret_ = length_;
    viewport()->update();
}

void TextView::UpdateScrollBars() {
    const int visible = VisibleLineCount();
    const int64_t lines = LineCount();
    const int64_t maxFirst = std::max<int64_t>(0, lines - visible);
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<int64_t>(maxFirst, std::numeric_limits<int>::max())));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);

    const int charWidth = std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')));
    // The content width is the widest line in columns plus two, times the digit width, plus both
    // margins.
    const int64_t contentWidth = (widestColumns_ + 2) * charWidth + 2 * kLeftMargin;
    const int64_t maxX = std::max<int64_t>(0, contentWidth - viewport()->width());
    horizontalScrollBar()->setRange(0, static_cast<int>(std::min<int64_t>(maxX, std::numeric_limits<int>::max())));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    horizontalScrollBar()->setSingleStep(charWidth);
}

void TextView::LayoutLine(QTextLayout& layout, const QString& line) const {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Tab stops measured in the current font, matching kTabColumns.
    option.setTabStopDistance(kTabColumns * QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
    layout.setText(line);
    layout.setFont(font());
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (textLine.isValid()) {
        // A width far beyond any line keeps the whole text on one QTextLine.
        textLine.setLineWidth(std::numeric_limits<int>::max() / 4);
        textLine.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

void TextView::EnsureVisible(int64_t position) {
    const int64_t line = LineOfPosition(position);
    const int visible = VisibleLineCount();
    QScrollBar* vertical = verticalScrollBar();
    // Scrolls as little as needed: up to make the line the first shown, or down to make it the
    // last.
    if (line < vertical->value()) vertical->setValue(static_cast<int>(line));
    else if (line >= vertical->value() + visible) vertical->setValue(static_cast<int>(line - visible + 1));

    const QString text = LineText(line);
    QTextLayout layout;
    LayoutLine(layout, text);
    const int column = IndexOfColumn(text, position - LineStartPosition(line));
    const int x = layout.lineCount() > 0 ? static_cast<int>(layout.lineAt(0).cursorToX(column)) + kLeftMargin : kLeftMargin;
    QScrollBar* horizontal = horizontalScrollBar();
    // Horizontally, four digit widths are kept between the caret and either edge of the viewport.
    const int margin = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * 4;
    const int width = viewport()->width();
    if (x < horizontal->value()) horizontal->setValue(std::max(0, x - margin));
    else if (x > horizontal->value() + width - margin) horizontal->setValue(x - width + margin);
}

int64_t TextView::PositionAt(const QPoint& point) const {
    const int64_t lines = LineCount();
    // Negative y rounds toward minus infinity, so a drag above the view reaches the line above.
    // For example, y -1 with a line height of 16 gives one line up.
    int64_t line = FirstVisibleLine() + (point.y() < 0 ? -1 - (-point.y() - 1) / LineHeight() : point.y() / LineHeight());
    line = std::clamp<int64_t>(line, 0, lines - 1);
    const QString text = LineText(line);
    QTextLayout layout;
    LayoutLine(layout, text);
    const qreal x = point.x() + horizontalScrollBar()->value() - kLeftMargin;
    const int index = layout.lineCount() > 0 ? layout.lineAt(0).xToCursor(x) : 0;
    // Capped at the line's length, so a click past the text lands before the line end.
    const int64_t column = std::min(ColumnOfIndex(text, index), LineLength(linePositions_, length_, line));
    return LineStartPosition(line) + column;
}

void TextView::MoveCaret(int64_t position, bool extend) {
    // Without extend, the anchor follows the caret and the selection collapses.
    caret_ = std::clamp<int64_t>(position, 0, length_);
    if (!extend) anchor_ = caret_;
    EnsureVisible(caret_);
    viewport()->update();
}

void TextView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    painter.setFont(font());
    painter.setPen(textColor_);

    const int lineHeight = LineHeight();
    const qreal x0 = kLeftMargin - horizontalScrollBar()->value();
    const int64_t selectionStart = SelectionStart();
    const int64_t selectionEnd = SelectionEnd();
    // Selection colours follow focus, which is why the focus events repaint.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;

    int y = 0;
    // Only lines that fit in the viewport are laid out, so the cost of painting does not grow with
    // the text.
    for (int64_t line = FirstVisibleLine(); line < LineCount() && y < viewport()->height(); ++line, y += lineHeight) {
        const QString text = LineText(line);
        const int64_t lineStart = LineStartPosition(line);
        const int64_t lineLength = LineLength(linePositions_, length_, line);
        const int64_t lineEnd = lineStart + lineLength;

        QTextLayout layout;
        QList<QTextLayout::FormatRange> formats;
        if (ranges_) {
            // Starts at the first range that ends after the line start and stops at the first
            // range that starts at or past the line end. Each range is clipped to the line and
            // turned into QString indexes.
            auto it = std::upper_bound(ranges_->begin(), ranges_->end(), lineStart,
                                       [](int64_t value, const Hit& hit) { return value < hit.end; });
            for (; it != ranges_->end() && it->start < lineEnd; ++it) {
                QTextLayout::FormatRange range;
                range.start = IndexOfColumn(text, std::max<int64_t>(it->start - lineStart, 0));
                range.length = IndexOfColumn(text, std::min<int64_t>(it->end - lineStart, lineLength)) - range.start;
                range.format.setForeground(rangeColor_);
                if (range.length > 0) formats.append(range);
            }
        }
        layout.setFormats(formats);
        LayoutLine(layout, text);

        QList<QTextLayout::FormatRange> selections;
        // The test selectionStart <= lineEnd takes in a line whose line end alone is selected.
        if (selectionStart < selectionEnd && selectionStart <= lineEnd && selectionEnd > lineStart) {
            QTextLayout::FormatRange selection;
            selection.start = IndexOfColumn(text, std::max<int64_t>(selectionStart - lineStart, 0));
            selection.length = IndexOfColumn(text, std::min<int64_t>(selectionEnd - lineStart, lineLength)) - selection.start;
            selection.format.setBackground(palette().brush(group, QPalette::Highlight));
            selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
            selections.append(selection);
            // A selected line end shows as a little selected room after the text.
            if (selectionEnd > lineEnd && layout.lineCount() > 0) {
                const qreal endX = x0 + layout.lineAt(0).naturalTextWidth();
                const qreal room = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
                painter.fillRect(QRectF(endX, y, room, lineHeight), palette().brush(group, QPalette::Highlight));
            }
        }
        layout.draw(&painter, QPointF(x0, y), selections);
        // The caret is drawn, one pixel wide, only while the view has focus.
        if (hasFocus() && LineOfPosition(caret_) == line) {
            layout.drawCursor(&painter, QPointF(x0, y), IndexOfColumn(text, caret_ - lineStart), 1);
        }
    }
}

void TextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// Scrolling repaints from the scroll bar values instead of moving pixels.
void TextView::scrollContentsBy(int, int) { viewport()->update(); }

void TextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A font change alters the line height and digit width behind both scroll ranges.
    if (event->type() == QEvent::FontChange) UpdateScrollBars();
}

void TextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Repainting switches the selection to the Active colours and shows the caret.
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        Copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    // Shift extends the selection from the anchor for every movement key below.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int64_t line = LineOfPosition(caret_);
    const int64_t lineStart = LineStartPosition(line);
    auto moveToLine = [&](int64_t target) {
        target = std::clamp<int64_t>(target, 0, LineCount() - 1);
        // The column is taken at the first vertical move and then reused. For example, from column
        // 10, Down to a 4-position line lands at 4, and Down again to a long line returns to 10.
        if (preferredColumn_ < 0) preferredColumn_ = static_cast<int>(std::min<int64_t>(caret_ - lineStart, std::numeric_limits<int>::max()));
        const int column = preferredColumn_;
        MoveCaret(LineStartPosition(target) + std::min<int64_t>(column, LineLength(linePositions_, length_, target)), extend);
        preferredColumn_ = column;
    };
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A read-only text: a line break is not typed, and the key goes no further.
            return;
        case Qt::Key_Left:
            preferredColumn_ = -1;
            MoveCaret(caret_ - 1, extend);
            return;
        case Qt::Key_Right:
            preferredColumn_ = -1;
            MoveCaret(caret_ + 1, extend);
            return;
        case Qt::Key_Up:
            // Ctrl+Up and Ctrl+Down scroll one line without moving the caret.
            if (control) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            else moveToLine(line - 1);
            return;
        case Qt::Key_Down:
            if (control) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            else moveToLine(line + 1);
            return;
        case Qt::Key_PageUp:
            // Page keys scroll a page and move the caret by the same number of lines.
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
            moveToLine(line - VisibleLineCount());
            return;
        case Qt::Key_PageDown:
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            moveToLine(line + VisibleLineCount());
            return;
        case Qt::Key_Home:
            preferredColumn_ = -1;
            MoveCaret(control ? 0 : lineStart, extend);
            return;
        case Qt::Key_End:
            preferredColumn_ = -1;
            MoveCaret(control ? length_ : lineStart + LineLength(linePositions_, length_, line), extend);
            return;
        default:
            // Other keys go to the scroll area's own handling.
            QAbstractScrollArea::keyPressEvent(event);
    }
}

void TextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Focus is taken first, so the caret shows at its new place.
    setFocus(Qt::MouseFocusReason);
    preferredColumn_ = -1;
    MoveCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
    // Only movement with the left button held extends the selection.
    if (!(event->buttons() & Qt::LeftButton)) return;
    preferredColumn_ = -1;
    MoveCaret(PositionAt(event->position().toPoint()), true);
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // Where the system has a selection clipboard, a selection made with the mouse goes there.
    QClipboard* clipboard = QApplication::clipboard();
    // Only a non-empty selection replaces the selection clipboard.
    if (clipboard->supportsSelection() && SelectionStart() != SelectionEnd())
        clipboard->setMimeData(SelectionMimeData(), QClipboard::Selection);
    event->accept();
}

QMenu* TextView::CreateContextMenu() {
    auto* menu = new QMenu(this);
    // The labels go through the translation context of Qt's text controls, so the menu matches a
    // standard text field's.
    QAction* copy = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy") +
                                    ShortcutSuffix(QKeySequence::Copy));
    copy->setObjectName(QStringLiteral("edit-copy"));
    copy->setEnabled(SelectionStart() != SelectionEnd());
    connect(copy, &QAction::triggered, this, &TextView::Copy);
    menu->addSeparator();
    QAction* all = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Select All") +
                                   ShortcutSuffix(QKeySequence::SelectAll));
    all->setObjectName(QStringLiteral("select-all"));
    all->setEnabled(length_ > 0);
    connect(all, &QAction::triggered, this, &TextView::SelectAll);
    return menu;
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    // popup returns at once, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int64_t position = PositionAt(event->position().toPoint());
    const int64_t line = LineOfPosition(position);
    const int64_t lineStart = LineStartPosition(line);
    const QString text = LineText(line);
    // Extends both ways over word characters from the clicked index. A click on a non-word
    // character that touches no word gives an empty selection.
    int first = IndexOfColumn(text, position - lineStart);
    int last = first;
    while (first > 0 && IsWordCharacter(text[first - 1])) --first;
    while (last < text.size() && IsWordCharacter(text[last])) ++last;
    anchor_ = lineStart + ColumnOfIndex(text, first);
    caret_ = lineStart + ColumnOfIndex(text, last);
    // The caret is not scrolled into view here.
    viewport()->update();
}

}  // namespace vantle
