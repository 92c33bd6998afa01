#pragma once
// The wait cursor over every window of the program while a long piece of work runs on the
// user-interface thread (a report of a huge file takes a second or more on a busy machine).

#include <QGuiApplication>

namespace vantle {

// Shows the wait cursor from construction to destruction; objects may nest.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace vantle
