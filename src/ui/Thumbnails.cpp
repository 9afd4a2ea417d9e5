/*
 * Makes rounded square thumbnails on a thread pool and keeps them in a cache bounded by bytes. A
 * miss in thumbnail() queues a request; workers take the newest first, decode it without the lock
 * and post the image back to this object's thread, where store() caches it and emits made(). The
 * mutex guards the queue, the asked keys, the worker count and the stop flag. The cache has no
 * lock, so thumbnail(), peek() and clear() belong on this object's thread.
 */
#include "ui/Thumbnails.h"

#include "platform/Pictures.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace orvanta {
namespace {

// Thumbnails kept, in bytes of pixels: some thousands of rows.
constexpr qsizetype kBudget = 96 * 1024 * 1024;
// Requests beyond these many, the oldest first, are dropped: their rows were scrolled past long ago.
constexpr std::size_t kMaxPending = 400;

// Side and radius are part of the key, so one file can be cached in several shapes: "a.png" at 32
// with radius 4 ends in "32/4".
QString keyOf(const QString& file, int side, qreal radius) {
    return file + QLatin1Char('\n') + QString::number(side) + QLatin1Char('/') + QString::number(radius);
}

} // namespace

Thumbnails::Thumbnails(QObject* parent) : QObject(parent) {
    cache_.setMaxCost(kBudget);
    // Half the cores, from 1 to 4: six cores give 3 threads, a single core still gives 1.
    pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
}

Thumbnails::~Thumbnails() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.clear();
    }
    // Waits outside the lock, since workers need the mutex to see the stop flag and leave. A
    // decode under way is finished first.
    pool_.waitForDone();
}

Thumbnails* Thumbnails::shared() {
    // The application owns the instance; the QPointer turns null when it is deleted, so no
    // dangling pointer is returned.
    static QPointer<Thumbnails> instance;
    if (instance.isNull()) {
        instance = new Thumbnails(QCoreApplication::instance());
    }
    return instance.data();
}

QImage Thumbnails::make(const QString& file, int side, qreal radius) {
    if (side <= 0) {
        return {};
    }
    const std::filesystem::path path = file.toStdString();
    // Decoded just large enough that the shorter side fills the square.
    const auto full = platform::thumbnailSize(path, INT_MAX, platform::kMostSourcePixels);
    if (!full) {
        return {};
    }
    const int shorter = std::max(1, std::min(full->width, full->height));
    const int longer = std::max(full->width, full->height);
    // For side 32, a 4000 by 3000 picture needs a longer side of ceil(32 * 4000 / 3000) = 43. The
    // bound never exceeds the source's longer side, nor 8 * side, so a 10000 by 100 strip is
    // decoded at 256 instead of 3200.
    const double wanted = std::ceil(double(side) * longer / shorter);
    const int bound = int(std::min<double>({wanted, double(longer), 8.0 * side}));
    const auto picture = platform::thumbnail(path, std::max(bound, 1), platform::kMostSourcePixels);
    if (!picture || picture->width() < 1 || picture->height() < 1) {
        return {};
    }
    QImage decoded(picture->width(), picture->height(), QImage::Format_RGB888);
    for (int y = 0; y < picture->height(); ++y) {
        // Copied row by row because QImage pads its lines to four bytes: 43 pixels take 129 bytes
        // in a line of 132.
        std::memcpy(decoded.scanLine(y), picture->pixel(0, y), std::size_t(picture->width()) * 3);
    }
    const QImage filled =
        decoded.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(corners);
    // The overhang is cut evenly: a 43 by 32 picture in a square of 32 starts at x = -5.
    painter.drawImage(QPoint((side - filled.width()) / 2, (side - filled.height()) / 2), filled);
    painter.end();
    return result;
}

Thumbnails::Entry Thumbnails::thumbnail(const QString& file, int side, qreal radius) {
    const QString key = keyOf(file, side, radius);
    if (const Entry* entry = cache_.object(key)) {
        return *entry;
    }
    {
        std::lock_guard lock(mutex_);
        // A key stays in asked_ from the request until store() runs, so repeated paints do not
        // queue the same work twice.
        if (!asked_.contains(key)) {
            asked_.insert(key);
            pending_.push_back({key, file, side, radius});
            if (pending_.size() > kMaxPending) {
                // A dropped request must leave asked_ too, or its row could not ask again.
                asked_.remove(pending_.front().key);
                pending_.pop_front();
            }
        } else {
            // Asked for again: move it to the front of the queue when it still waits.
            const auto waiting = std::ranges::find(pending_, key, &Request::key);
            // work() takes from the back, so moving the request there makes it the next one
            // served. It is not found once a worker has taken it.
            if (waiting != pending_.end() && waiting + 1 != pending_.end()) {
                Request request = *waiting;
                pending_.erase(waiting);
                pending_.push_back(std::move(request));
            }
        }
    }
    // Called after the block above has released the mutex, because startWorkers() takes it itself.
    startWorkers();
    return {};
}

// Looks in the cache without queueing anything on a miss.
Thumbnails::Entry Thumbnails::peek(const QString& file, int side, qreal radius) const {
    if (const Entry* entry = cache_.object(keyOf(file, side, radius))) {
        return *entry;
    }
    return {};
}

bool Thumbnails::busy() const {
    std::lock_guard lock(mutex_);
    return !asked_.isEmpty();
}

void Thumbnails::clear() {
    // Requests waiting or being decoded are not cancelled; their images still arrive in the cache.
    cache_.clear();
}

void Thumbnails::startWorkers() {
    std::lock_guard lock(mutex_);
    // A worker counts from here, before its thread runs, so a second call does not start too many.
    while (workers_ < pool_.maxThreadCount() && std::size_t(workers_) < pending_.size()) {
        ++workers_;
        pool_.start([this] { work(); });
    }
}

void Thumbnails::work() {
    for (;;) {
        Request request;
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || pending_.empty()) {
                // Leaving is counted under the same lock as the check for an empty queue, so a
                // request added afterwards finds the lower count and starts a worker.
                --workers_;
                return;
            }
            request = std::move(pending_.back());
            pending_.pop_back();
        }
        const QImage image = make(request.file, request.side, request.radius);
        QMetaObject::invokeMethod(
            this, [this, request, image] { store(request, image); }, Qt::QueuedConnection);
    }
}

void Thumbnails::store(const Request& request, const QImage& image) {
    {
        std::lock_guard lock(mutex_);
        asked_.remove(request.key);
    }
    // A failure is cached as well, so an unreadable file is not decoded again at each paint.
    auto* entry = new Entry{image.isNull() ? State::none : State::ready, image};
    // The cache takes ownership and may evict older entries. The minimum cost of 64 makes null
    // images, which have no bytes, count towards the budget.
    cache_.insert(request.key, entry, std::max<qsizetype>(64, image.sizeInBytes()));
    // Emitted after the insertion, so a slot that asks again finds the entry.
    Q_EMIT made(request.file);
}

} // namespace orvanta
