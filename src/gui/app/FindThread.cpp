/*
 * Runs one search at a time on a std::thread and ties each start to its end through the `started_`
 * counter. Start joins any earlier thread, bumps the counter and sets the page's flag; Stop clears
 * the flag and joins.
 */
#include "gui/app/FindThread.h"

#include <utility>

#include "gui/app/StructurePage.h"
#include "gui/platform/GuiThread.h"

namespace vantle {

FindThread::~FindThread() { Stop(); }

void FindThread::Wait() {
    if (thread_.joinable()) thread_.join();
}

void FindThread::Stop() {
    if (!thread_.joinable()) return;
    page_->SearchRunning = false;
    thread_.join();
}

void FindThread::Start(StructurePage* page, const QString& pattern, bool forward, QObject* context,
                       std::function<void()> onEmpty, std::function<void()> onEnded) {
    Wait();
    page_ = page;
    const uint64_t search = ++started_;
    page->SearchRunning = true;
    // Runs on the user-interface thread, where `started_` is kept.
    auto ended = [this, search, onEnded = std::move(onEnded)] {
        // A later Start has changed `started_`, so a finished older search does not report its
        // end.
        if (search == started_ && onEnded) onEnded();
    };
    thread_ = std::thread([page, pattern, forward, context, onEmpty = std::move(onEmpty),
                           ended = std::move(ended)]() mutable {
        if (pattern.isEmpty()) {
            // Cleared before posting, so the page is idle by the time onEmpty runs.
            page->SearchRunning = false;
            Post(context, [onEmpty = std::move(onEmpty), ended = std::move(ended)] {
                if (onEmpty) onEmpty();
                ended();
            });
            return;
        }
        page->FindAndHighlight(pattern, forward);
        page->SearchRunning = false;
        Post(context, std::move(ended));
    });
}

}  // namespace vantle
