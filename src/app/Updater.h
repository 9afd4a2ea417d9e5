// The software updater: checks a small JSON feed for a newer version. The feed's address is a stored
// setting (nothing is checked until it is set); the flag for automatic checks is stored too.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvanta {

class Defaults;

// What one check found.
struct UpdateOutcome {
    enum class Kind {
        newerVersion, // `latestVersion` is newer than the running one
        upToDate,     // the running version is the latest
        noFeed,       // no feed address is set up
        failed,       // the feed could not be fetched or read; `message` says why
    };
    Kind kind = Kind::failed;
    QString latestVersion;
    // The feed's page about the latest version (http or https only); empty when it gives none.
    QUrl releaseNotes;
    // The outcome in plain words, for the user.
    QString message;

    bool operator==(const UpdateOutcome&) const = default;
};

// Tells the user about an outcome (a message box in the program, a recorder in tests).
class UpdateReporter {
public:
    virtual ~UpdateReporter() = default;
    virtual void report(const UpdateOutcome& outcome) = 0;
};

class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)

public:
    // Defaults keys: the feed's address (an http or https URL) and the automatic-check flag.
    static constexpr const char* kFeedKey = "updateFeedURL";
    static constexpr const char* kAutomaticKey = "automaticallyChecksForUpdates";

    Updater(std::shared_ptr<Defaults> defaults, QString currentVersion, QObject* parent = nullptr);
    ~Updater() override;

    void setReporter(std::shared_ptr<UpdateReporter> reporter);
    const QString& currentVersion() const { return currentVersion_; }

    // Starts the updater: with automatic checks on, one quiet check now that reports only a newer
    // version.
    void start();

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // Whether a check is under way.
    bool isChecking() const { return reply_ != nullptr; }

    // The three-way comparison of dotted version numbers ("1.10" after "1.9"; missing parts are 0);
    // none when either is not such a number.
    static std::optional<int> compareVersions(const QString& left, const QString& right);

    // The outcome of a feed's bytes: {"version": "1.2.0", "releaseNotes": "https://…"}.
    UpdateOutcome outcomeOfFeed(const QByteArray& feed) const;

public Q_SLOTS:
    // The user's check: every outcome is reported. A check already under way is left to finish.
    void checkForUpdates();

Q_SIGNALS:
    void automaticallyChecksForUpdatesChanged();
    // A check ended; emitted after the reporter was told (when the outcome was to be reported).
    void checkFinished(const orvanta::UpdateOutcome& outcome);

private:
    void check(bool userInitiated);
    void finish(const UpdateOutcome& outcome, bool userInitiated);

    std::shared_ptr<Defaults> defaults_;
    QString currentVersion_;
    std::shared_ptr<UpdateReporter> reporter_;
    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    bool replyUserInitiated_ = false;
    bool replyTooLarge_ = false;
};

} // namespace orvanta
