#pragma once
// Carrying work from any thread to the user-interface thread.
//
// Code that may run on a worker thread never touches a widget itself: it hands a function to the
// thread that owns the widget. Posting returns at once; the functions posted to one object run in
// the order they were posted.

#include <QMetaObject>
#include <QObject>

#include <mutex>
#include <type_traits>
#include <utility>

namespace vantle {

namespace handover {

// A posted function is built on one thread and run (or dropped) on another; Qt's event queue
// orders the two, but inside Qt, where the race detector of the thread-checked test build cannot
// see it. The poster holds this lock while it queues the function, and the receiving side takes
// it before it runs or destroys the function, which makes the hand-over visible to the detector.
// Uncontended, it costs a few nanoseconds per post.
inline std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
// True on a thread while it queues a function (and holds the lock).
inline thread_local bool tPosting = false;

inline void Receive() {
    if (!tPosting) std::lock_guard taken(Lock());
}

// The function as queued: it reads nothing of what the poster wrote before the hand-over.
template <class Function>
class Parcel {
public:
    explicit Parcel(Function function) : function_(std::move(function)) {}
    Parcel(Parcel&& other) noexcept(std::is_nothrow_move_constructible_v<Function>)
        : function_(std::move(other.function_)) {}
    Parcel(const Parcel&) = delete;
    Parcel& operator=(const Parcel&) = delete;
    Parcel& operator=(Parcel&&) = delete;
    ~Parcel() { Receive(); }

    void operator()() {
        Receive();
        function_();
    }

private:
    Function function_;
};

}  // namespace handover

// Queues `function` to run on the thread of `target`, even when called there: functions posted
// from several threads then run in the order they were posted. When `target` is destroyed first,
// the function is dropped.
template <class Function>
void Post(QObject* target, Function&& function) {
    std::lock_guard lock(handover::Lock());
    struct Posting {
        Posting() { handover::tPosting = true; }
        ~Posting() { handover::tPosting = false; }
    } posting;
    QMetaObject::invokeMethod(target, handover::Parcel<std::decay_t<Function>>(std::forward<Function>(function)),
                              Qt::QueuedConnection);
}

}  // namespace vantle
