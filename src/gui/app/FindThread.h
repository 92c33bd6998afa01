#pragma once
// The find dialog's worker: each press of "查找下一个(&F)" runs one search of the structure page
// on a thread of its own, so the window stays responsive and the search can be cancelled.
//
// The worker never touches a widget: the page's search operations post what the user sees to
// the user-interface thread, and so does the worker with the message box for an empty text and
// with the end of the search. Its only shared state with the user-interface thread is the page's
// `SearchRunning` flag (atomic) and the page's search state (behind the page's lock).
//
// One search runs at a time. A search is started only after the one before it has ended (it has
// either finished or been told to stop by a cancel, and then stops at its next check), so a
// cancelled search can never go on under, or stop, the search of a dialog opened after it.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <thread>

namespace vantle {

class StructurePage;

class FindThread {
public:
    FindThread() = default;
    FindThread(const FindThread&) = delete;
    FindThread& operator=(const FindThread&) = delete;
    // Tells a running search to stop and waits for its thread.
    ~FindThread();

    // On the user-interface thread: waits for the search before (see above), sets the page's
    // `SearchRunning` (before the thread starts, so a cancel that comes at any time after this
    // call stops the search), and starts a thread that runs FindAndHighlight(pattern, forward).
    // An empty pattern searches nothing: `onEmpty` runs on the user-interface thread instead.
    // After the search (or `onEmpty`), `onEnded` runs there too, through `context`, unless
    // another search has been started in the meantime.
    void Start(StructurePage* page, const QString& pattern, bool forward, QObject* context,
               std::function<void()> onEmpty, std::function<void()> onEnded);

    // Tells a running search to stop and waits until its thread has ended.
    void Stop();

    // Searches started so far.
    uint64_t Started() const { return started_; }

private:
    void Wait();

    std::thread thread_;
    StructurePage* page_ = nullptr;  // of the last search
    uint64_t started_ = 0;           // read and written on the user-interface thread only
};

}  // namespace vantle
