#include "history/catalogue/HistoryThread.h"

#include "history/catalogue/HistoryStore.h"

#include <QThread>
#include <mutex>

namespace pelmar41 {
namespace {

// The thread and an object living in it that takes the queued work.
struct Running {
    QThread thread;
    QObject context;
};

std::mutex g_lock;
std::unique_ptr<Running> g_running;

// At the application's end: the work queued so far is done, the connection closed, the thread
// ended.
void StopHistoryThread() {
    std::unique_ptr<Running> running;
    {
        const std::lock_guard guard(g_lock);
        running = std::move(g_running);
    }
    if (!running) {
        return;
    }
    QMetaObject::invokeMethod(
        &running->context,
        [thread = &running->thread] {
            CloseHistoryConnection();
            thread->quit();
        },
        Qt::QueuedConnection);
    running->thread.wait();
}

Running& Started() {
    if (!g_running) {
        g_running = std::make_unique<Running>();
        g_running->thread.setObjectName(QStringLiteral("pelmar41-history"));
        g_running->context.moveToThread(&g_running->thread);
        g_running->thread.start();
        qAddPostRoutine(&StopHistoryThread);
    }
    return *g_running;
}

} // namespace

void HistoryThread::Enqueue(std::function<void()> job) {
    const std::lock_guard guard(g_lock);
    QMetaObject::invokeMethod(&Started().context, std::move(job), Qt::QueuedConnection);
}

bool HistoryThread::IsCurrent() {
    const std::lock_guard guard(g_lock);
    return g_running && QThread::currentThread() == &g_running->thread;
}

} // namespace pelmar41
