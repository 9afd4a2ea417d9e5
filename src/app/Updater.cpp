/*
 * Fetches the feed asynchronously, turns the answer or the error into one outcome, and passes that
 * to the reporter and to checkFinished. Quiet and user-started checks share a single path and
 * differ in what the reporter hears. The current reply doubles as the busy marker, so at most one
 * request runs at a time. A missing or malformed address ends the check at once, before
 * checkForUpdates or start returns.
 */
#include "app/Updater.h"

#include "app/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>

namespace orvanta {

namespace {

// A feed is a few hundred bytes; anything much larger is not one.
constexpr qint64 kFeedLimit = 1 << 20;
// Given to Qt as a transfer timeout, which limits the time without progress and not the whole
// download.
constexpr int kTimeoutMilliseconds = 20000;

// The host test turns away addresses such as "https:feed.json", which have a fitting scheme but
// name no server. It guards both the feed's address and the release notes link.
bool isWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == "https" || url.scheme() == "http");
}

UpdateOutcome failure(const QString& message) {
    UpdateOutcome outcome;
    outcome.kind = UpdateOutcome::Kind::failed;
    outcome.message = message;
    return outcome;
}

} // namespace

// The network manager is a child of the updater and is deleted with it.
Updater::Updater(std::shared_ptr<Defaults> defaults, QString currentVersion, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), currentVersion_(std::move(currentVersion)),
      network_(new QNetworkAccessManager(this)) {}

Updater::~Updater() = default;

void Updater::setReporter(std::shared_ptr<UpdateReporter> reporter) {
    reporter_ = std::move(reporter);
}

void Updater::start() {
    if (automaticallyChecksForUpdates()) {
        check(false);
    }
}

bool Updater::automaticallyChecksForUpdates() const {
    return defaults_->flag(kAutomaticKey);
}

// Compares with the stored flag first, so setting the same value again neither writes nor signals.
void Updater::setAutomaticallyChecksForUpdates(bool on) {
    if (on == automaticallyChecksForUpdates()) {
        return;
    }
    defaults_->setValue(kAutomaticKey, on);
    Q_EMIT automaticallyChecksForUpdatesChanged();
}

void Updater::checkForUpdates() {
    check(true);
}

// Parts are compared as numbers from the left: "1.10" against "1.9" gives 1 because 10 exceeds 9,
// and "1.2" against "1.2.0" gives 0.
std::optional<int> Updater::compareVersions(const QString& left, const QString& right) {
    const auto numbers = [](const QString& version) -> std::optional<QList<qulonglong>> {
        QList<qulonglong> parts;
        for (const QString& piece : version.trimmed().split('.')) {
            bool isNumber = false;
            const qulonglong number = piece.toULongLong(&isNumber);
            // toULongLong also accepts a leading sign or space, so the first character has to be a
            // digit. Pieces like "+1", "0-beta" or the empty one in "1..2" make the whole version
            // unusable, as does a number too large for 64 bits.
            if (!isNumber || piece.isEmpty() || !piece.front().isDigit()) {
                return std::nullopt;
            }
            parts << number;
        }
        return parts;
    };
    const auto a = numbers(left);
    const auto b = numbers(right);
    if (!a || !b) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < std::max(a->size(), b->size()); ++i) {
        const qulonglong x = i < a->size() ? (*a)[i] : 0;
        const qulonglong y = i < b->size() ? (*b)[i] : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

UpdateOutcome Updater::outcomeOfFeed(const QByteArray& feed) const {
    const UpdateOutcome unreadable = failure("The update information could not be read.");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return unreadable;
    }
    const QJsonObject object = document.object();
    const QString latest = object.value("version").toString();
    // A missing or non-text "version" becomes an empty string, which compares as none and so ends
    // as unreadable.
    const std::optional<int> order = compareVersions(latest, currentVersion_);
    if (!order) {
        return unreadable;
    }
    UpdateOutcome outcome;
    outcome.latestVersion = latest.trimmed();
    const QUrl notes(object.value("releaseNotes").toString(), QUrl::StrictMode);
    // An unusable notes link is dropped without failing the check, since the version alone decides
    // the outcome.
    if (isWebAddress(notes)) {
        outcome.releaseNotes = notes;
    }
    if (*order > 0) {
        outcome.kind = UpdateOutcome::Kind::newerVersion;
        outcome.message = QString("Orvanta %1 is available. You have version %2.").arg(outcome.latestVersion,
                                                                                      currentVersion_);
    } else {
        // Also reached when the running version is ahead of the feed: with 1.3 running and 1.2 in
        // the feed, the message names 1.3 while latestVersion holds 1.2.
        outcome.kind = UpdateOutcome::Kind::upToDate;
        outcome.message = QString("Orvanta %1 is the newest version.").arg(currentVersion_);
    }
    return outcome;
}

void Updater::check(bool userInitiated) {
    if (reply_) {
        // Asking during a quiet check upgrades it, so its outcome will be reported to the user. A
        // quiet request never downgrades a user's check.
        replyUserInitiated_ = replyUserInitiated_ || userInitiated;
        return;
    }
    const QString address = defaults_->text(kFeedKey).value_or(QString()).trimmed();
    if (address.isEmpty()) {
        UpdateOutcome outcome;
        outcome.kind = UpdateOutcome::Kind::noFeed;
        outcome.message = "Checking for updates is not set up in this copy of Orvanta.";
        finish(outcome, userInitiated);
        return;
    }
    const QUrl feed(address, QUrl::StrictMode);
    if (!isWebAddress(feed)) {
        finish(failure("The update address is not a web address."), userInitiated);
        return;
    }
    QNetworkRequest request(feed);
    request.setTransferTimeout(kTimeoutMilliseconds);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    replyUserInitiated_ = userInitiated;
    replyTooLarge_ = false;
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kFeedLimit && reply_) {
            // Set before abort(), because aborting emits finished, and that handler reads the flag
            // and clears reply_.
            replyTooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, [this] {
        // Clearing reply_ first means isChecking() is already false when listeners hear the
        // outcome, so they can start another check. The reply is still emitting its signal here,
        // hence deleteLater and not delete.
        QNetworkReply* reply = std::exchange(reply_, nullptr);
        reply->deleteLater();
        UpdateOutcome outcome;
        // The order of these tests matters. An abort for size ends with the same
        // OperationCanceledError as a timeout, so the flag is looked at first. An HTTP status such
        // as 404 also sets a network error, so the status comes before the general errors.
        if (replyTooLarge_) {
            outcome = failure("The update information could not be read.");
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            outcome = failure("Could not check for updates: the server did not answer in time.");
        } else if (const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                   status >= 300) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            // HTTP/2 answers carry no reason phrase.
            const QString answer = QString("%1 %2").arg(status).arg(reason).trimmed();
            outcome = failure(QString("Could not check for updates: the server answered “%1”.").arg(answer));
        } else if (reply->error() != QNetworkReply::NoError) {
            // The handshake error's code lies below the proxy codes too, so it must be picked out
            // before the range test that covers connection failures.
            if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
                outcome = failure("Could not check for updates: the update server's certificate is not trusted.");
            } else if (reply->error() < QNetworkReply::ProxyConnectionRefusedError) {
                outcome = failure("Could not check for updates: the update server could not be reached.");
            } else {
                outcome = failure(QString("Could not check for updates: %1.").arg(reply->errorString()));
            }
        } else {
            outcome = outcomeOfFeed(reply->read(kFeedLimit));
        }
        // The flag is read only now, so a user's request made during the download still counts.
        finish(outcome, replyUserInitiated_);
    });
}

// The signal goes out for quiet checks and without a reporter as well.
void Updater::finish(const UpdateOutcome& outcome, bool userInitiated) {
    // A quiet check speaks only of a newer version.
    if (reporter_ && (userInitiated || outcome.kind == UpdateOutcome::Kind::newerVersion)) {
        reporter_->report(outcome);
    }
    Q_EMIT checkFinished(outcome);
}

} // namespace orvanta
