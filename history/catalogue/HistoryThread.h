// The history's own thread: the window's history work (recording an upload, the History window's
// lists, the client's details, the catch-up at start) runs there on the thread's one connection
// (HistoryStore), so that the window never waits on a database; each result comes back to the
// application's thread as a queued call.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace pelmar41 {

class HistoryThread {
public:
    // Runs work on the history's thread (started on first use; it ends with the application,
    // after the work given to it before). Then done(result) runs on the application's thread,
    // unless receiver is gone by then. Needs a QCoreApplication.
    template <class Work, class Done> static void Post(QObject* receiver, Work work, Done done) {
        Enqueue([receiver = QPointer<QObject>(receiver), work = std::move(work),
                 done = std::move(done)]() mutable {
            auto result = std::make_shared<std::invoke_result_t<Work&>>(work());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [receiver, done = std::move(done), result]() mutable {
                    if (receiver) {
                        done(std::move(*result));
                    }
                },
                Qt::QueuedConnection);
        });
    }

    // Runs work on the history's thread and waits for its result (a caller without a window: a
    // command, a test). On the history's thread itself it runs at once.
    template <class Work> static std::invoke_result_t<Work&> Run(Work work) {
        if (IsCurrent()) {
            return work();
        }
        std::packaged_task<std::invoke_result_t<Work&>()> task(std::move(work));
        auto result = task.get_future();
        auto shared = std::make_shared<decltype(task)>(std::move(task));
        Enqueue([shared] { (*shared)(); });
        return result.get();
    }

    // Runs work on the history's thread while this thread goes on taking its events (the window
    // repaints, a Cancel button is taken), and returns its result: for a step the caller cannot
    // go on without, such as the catch-up at start under its progress dialog.
    template <class Work> static std::invoke_result_t<Work&> Await(Work work) {
        using Result = std::invoke_result_t<Work&>;
        if (IsCurrent()) {
            return work();
        }
        QEventLoop loop;
        std::optional<Result> result;
        Post(&loop, std::move(work), [&result, &loop](Result done) {
            result = std::move(done);
            loop.quit();
        });
        while (!result) {
            loop.exec();
        }
        return std::move(*result);
    }

    // True on the history's thread.
    static bool IsCurrent();

private:
    static void Enqueue(std::function<void()> job);
};

} // namespace pelmar41
