#pragma once
// Carrying work from any thread to the user-interface thread.
//
// Code that may run on a worker thread never touches a widget itself: it hands a function to the
// thread that owns the widget. Posting returns at once; the functions posted to one object run in
// the order they were posted.

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace vantle {

// Queues `function` to run on the thread of `target`, even when called there: functions posted
// from several threads then run in the order they were posted.
template <class Function>
void Post(QObject* target, Function&& function) {
    QMetaObject::invokeMethod(target, std::forward<Function>(function), Qt::QueuedConnection);
}

}  // namespace vantle
