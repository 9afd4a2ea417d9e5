// Results of background work delivered on the context object's thread.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <memory>

namespace orvanta {

// Calls the handler with the finished future on the context's thread; never when the context is gone
// first (the watcher is its child). Never synchronously, even for a future that has already finished.
template <typename T, typename Handler> void whenDone(QObject* context, QFuture<T> future, Handler handler) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         handler(watcher->future());
                     });
    watcher->setFuture(std::move(future));
}

// A started promise of no value, shared by the steps of one operation; finished by the last step (or
// cancelled when every holder has let go of it).
inline std::shared_ptr<QPromise<void>> startedPromise() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

inline QFuture<void> finishedFuture() {
    auto promise = startedPromise();
    promise->finish();
    return promise->future();
}

} // namespace orvanta
