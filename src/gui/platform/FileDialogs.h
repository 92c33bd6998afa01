#pragma once
// The Open File and Save File dialogs.

#include <QString>
#include <QStringList>

#include <functional>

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

// Asks for the name of a new file, offering `suggestedName` and the name filters (the first
// selected); returns the chosen path, or an empty text when the user cancels. `chosenFilter`
// receives the filter the user left selected.
QString ChooseFileToSave(QWidget* parent, const QString& suggestedName, const QStringList& nameFilters,
                         QString* chosenFilter = nullptr);

// Told what ChooseFileToSave would ask, instead of a dialog being shown; it returns the path (and
// sets the filter) as the user would. An empty answerer brings the dialog back. Returns the
// answerer it replaces.
using SaveFileAnswerer = std::function<QString(QWidget* parent, const QString& suggestedName,
                                               const QStringList& nameFilters, QString* chosenFilter)>;
SaveFileAnswerer SetSaveFileAnswerer(SaveFileAnswerer answerer);

}  // namespace vantle
