// Small square thumbnails of picture files for list rows: cropped to fill the square, with rounded
// corners, made on worker threads and kept for the process (the least recently used dropped beyond a
// memory budget). The newest requests are made first, so the rows on screen come before rows that were
// scrolled past. GUI thread only, apart from make().
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <mutex>

namespace orvanta {

class Thumbnails : public QObject {
    Q_OBJECT

public:
    enum class State {
        loading, // asked for and not made yet
        ready,   // image holds it
        none,    // the file is missing or does not open as a picture
    };
    struct Entry {
        State state = State::loading;
        QImage image;
    };

    explicit Thumbnails(QObject* parent = nullptr);
    ~Thumbnails() override;

    // The one instance of the process, owned by the application object.
    static Thumbnails* shared();

    // The file's thumbnail, `side` device pixels square with corners of `radius` device pixels. Asks
    // for it when it is not made yet; made() tells when it is.
    Entry thumbnail(const QString& file, int side, qreal radius);
    // What is known of it, without asking for it.
    Entry peek(const QString& file, int side, qreal radius) const;
    // Whether some thumbnail is still being made.
    bool busy() const;
    // Forgets every thumbnail made (requests under way still finish).
    void clear();

    // Makes one thumbnail on the calling thread; a null image when the file does not open as a picture.
    static QImage make(const QString& file, int side, qreal radius);

Q_SIGNALS:
    // A requested thumbnail was made, or found impossible.
    void made(const QString& file);

private:
    struct Request {
        QString key;
        QString file;
        int side = 0;
        qreal radius = 0;
    };
    void startWorkers();
    void work();
    void store(const Request& request, const QImage& image);

    QCache<QString, Entry> cache_;
    // Requests not taken by a worker yet, the newest at the back, and every key asked for and not stored.
    mutable std::mutex mutex_;
    std::deque<Request> pending_;
    QSet<QString> asked_;
    int workers_ = 0;
    bool stopping_ = false;
    QThreadPool pool_;
};

} // namespace orvanta
