#pragma once
// The Open File dialog.

#include <QString>
#include <QStringList>

class QWidget;

namespace vantle {

// Turns a filter list in the form "Name|*.a;*.b|Name|*.*|" into Qt's name filters. Extensions
// match in any letter case ("*.exe" also takes "APP.EXE"), and "*.*" takes every file, with or
// without a dot in its name.
QStringList NameFiltersFromList(const QString& list);

// The wildcard patterns of one Qt name filter ("Name (p1 p2)").
QStringList PatternsOfNameFilter(const QString& filter);

// Asks for one existing file with the given name filters, the first selected; returns its full
// path, or an empty text when the user cancels.
QString ChooseFileToOpen(QWidget* parent, const QStringList& nameFilters);

}  // namespace vantle
