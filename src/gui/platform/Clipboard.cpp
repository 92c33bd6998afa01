/*
 * Puts UTF-8 text on the system clipboard as plain text through Qt, and reports whether the
 * application had a clipboard to take it.
 */
#include "gui/platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace vantle {

bool CopyTextToClipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    // The explicit size keeps any zero bytes inside the text.
    clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QClipboard::Clipboard);
    return true;
}

}  // namespace vantle
