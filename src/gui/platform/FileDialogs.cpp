/*
 * Turns pipe-separated filter lists into Qt name filters whose patterns match any letter case, and
 * reads the patterns back out of such a filter. It also runs Qt's own Open and Save dialogs, sized
 * for long names. ChooseFileToSave first checks a process-wide answerer, installed through
 * SetSaveFileAnswerer. It shows a dialog only when that answerer is empty.
 */
#include "gui/platform/FileDialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include "gui/platform/WindowPlacement.h"

namespace vantle {

namespace {

// "*.exe" -> "*.[eE][xX][eE]".
QString AnyCasePattern(const QString& pattern) {
    // "*.*" becomes "*", so names without a dot also match.
    if (pattern == QStringLiteral("*.*")) return QStringLiteral("*");
    QString out;
    for (QChar c : pattern) {
        // Only characters that have two distinct cases get a bracket class, so 'e' gives [eE].
        // Dots, digits and caseless letters pass through unchanged.
        if (c.isLetter() && c.toLower() != c.toUpper()) {
            out += QLatin1Char('[');
            out += c.toLower();
            out += c.toUpper();
            out += QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

QStringList NameFiltersFromList(const QString& list) {
    const QStringList parts = list.split(QLatin1Char('|'));
    QStringList filters;
    // Parts come in name/pattern pairs, and the i + 1 bound drops the empty part after a final '|'
    // and any unpaired name. For example, "Exe|*.exe|All|*.*|" gives "Exe (*.[eE][xX][eE])" and
    // "All (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // A pair with an empty name is skipped together with its patterns.
        if (parts[i].isEmpty()) continue;
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << AnyCasePattern(pattern.trimmed());
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QStringList PatternsOfNameFilter(const QString& filter) {
    // The last parenthesised group is taken, so a filter name that has parentheses of its own
    // still yields the patterns.
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    // A filter with no parentheses, or with ')' before the last '(', gives no patterns.
    if (open < 0 || close < open) return {};
    return filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString ChooseFileToOpen(QWidget* parent, const QStringList& nameFilters) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog, so the any-case patterns apply the same everywhere; the patterns stay out
    // of the filter names.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(nameFilters);
    // Every column of the detailed list in full: size, type and date as wide as their texts,
    // the name taking the room that is left.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // This runs only when Qt's widget dialog has a child named treeView; otherwise the header
        // keeps its own sizing.
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // Room for a name of some length beside them, as far as the screen allows.
    const QFontMetrics metrics(dialog.font());
    // The size is at least 130 average characters by 26 lines and never below the dialog's own
    // hint, then FitToScreen clamps it to the screen.
    const QSize wanted = dialog.sizeHint().expandedTo(QSize(metrics.averageCharWidth() * 130, metrics.height() * 26));
    dialog.resize(FitToScreen(&dialog, wanted));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    // ExistingFile mode selects one file, so the first entry is the answer; an empty list gives an
    // empty path.
    return files.isEmpty() ? QString() : files.first();
}

namespace {

SaveFileAnswerer& SaveAnswerer() {
    // A function-local static, built on first use, so it exists before any caller installs an
    // answerer.
    static SaveFileAnswerer answerer;
    return answerer;
}

}  // namespace

SaveFileAnswerer SetSaveFileAnswerer(SaveFileAnswerer answerer) {
    // The old answerer is moved out before the new one is moved in, so the caller gets back
    // exactly the answerer that was in place.
    SaveFileAnswerer previous = std::move(SaveAnswerer());
    SaveAnswerer() = std::move(answerer);
    return previous;
}

QString ChooseFileToSave(QWidget* parent, const QString& suggestedName, const QStringList& nameFilters,
                         QString* chosenFilter) {
    // An installed answerer replaces the whole dialog, including how chosenFilter is filled.
    if (SaveAnswerer()) return SaveAnswerer()(parent, suggestedName, nameFilters, chosenFilter);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters(nameFilters);
    // HideNameFilterDetails is not set here, so the patterns appear in the filter names, unlike in
    // the Open dialog.
    dialog.selectFile(suggestedName);
    const QFontMetrics metrics(dialog.font());
    const QSize wanted = dialog.sizeHint().expandedTo(QSize(metrics.averageCharWidth() * 130, metrics.height() * 26));
    dialog.resize(FitToScreen(&dialog, wanted));
    if (dialog.exec() != QDialog::Accepted) return {};
    // chosenFilter is written only on acceptance; on cancel it keeps the value it had.
    if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace vantle
