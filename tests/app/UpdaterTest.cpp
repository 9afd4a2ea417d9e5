// The updater against a feed served on the loopback address.
#include "ModelFixture.h"

#include "app/Updater.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Answers every request with one fixed response.
class FeedServer {
public:
    // No port is given to listen(), so the system picks a free one. The handlers run in the event
    // loop of the test's own thread, so a request is answered only while the test waits with the
    // loop running.
    FeedServer(QByteArray status, QByteArray body) : status_(std::move(status)), body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                request_ += socket->readAll();
                // TCP may deliver the request in pieces. A GET has no body, so the blank line
                // marks its end, and until then the pieces are only collected.
                if (!request_.contains("\r\n\r\n")) {
                    return;
                }
                // The status is inserted as given, so "503" produces a status line without a
                // reason phrase. The length is that of the body in bytes, which tells the client
                // when the answer is complete.
                socket->write("HTTP/1.1 " + status_ + "\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                // This closes only after the pending bytes are written, so the answer is not cut
                // off.
                socket->disconnectFromHost();
            });
            // The signal comes from the socket itself, so it is deleted later from the event loop
            // and not inside its own handler.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    // The port is known only once the server listens, so the address is built from the live
    // server.
    QString address() const { return QString("http://127.0.0.1:%1/feed.json").arg(server_.serverPort()); }
    const QByteArray& request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray status_;
    QByteArray body_;
    QByteArray request_;
};

// Keeps what the updater tells the user. This is separate from checkFinished, which also fires for
// checks that report nothing.
class Recorder : public UpdateReporter {
public:
    void report(const UpdateOutcome& outcome) override { outcomes.push_back(outcome); }
    std::vector<UpdateOutcome> outcomes;
};

// The settings live in a file inside the scratch folder, so one test leaves nothing for the next.
// The recorder is shared by the updaters of a test.
struct UpdaterTest : ::testing::Test {
    QTemporaryDir scratch;
    std::shared_ptr<Defaults> defaults = std::make_shared<Defaults>(scratch.filePath("d.ini"), QStringList{"orvanta"});
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    // Runs one check as version 1.4.0 against the given feed and returns its outcome. It waits for
    // the signal, demands exactly one report and then empties the recorder, so that the next call
    // counts from zero again. If the wait runs out, the expectation fails and an outcome with
    // default values is returned instead of reading an empty optional.
    UpdateOutcome check(const QString& feed) {
        defaults->setValue(Updater::kFeedKey, feed);
        Updater updater(defaults, "1.4.0");
        updater.setReporter(recorder);
        std::optional<UpdateOutcome> finished;
        QObject::connect(&updater, &Updater::checkFinished, [&](const UpdateOutcome& o) { finished = o; });
        updater.checkForUpdates();
        EXPECT_TRUE(waitUntil([&] { return finished.has_value(); }));
        EXPECT_EQ(recorder->outcomes.size(), 1u);
        recorder->outcomes.clear();
        return finished.value_or(UpdateOutcome{});
    }
};

// Versions are compared by number, part by part: 1.10.0 is newer than 1.4.0 because 10 is above 4,
// though as text it would sort before it. "1.4" equals 1.4.0, as a part left out counts as zero. A
// version without numbers, a body that is not JSON and JSON that is not an object share one
// message.
TEST_F(UpdaterTest, FeedOutcomes) {
    const struct {
        QByteArray status;
        QByteArray body;
        UpdateOutcome::Kind kind;
        const char* message;
    } cases[] = {
        {"200 OK", R"({"version": "1.10.0", "releaseNotes": "https://example.org/notes"})",
         UpdateOutcome::Kind::newerVersion, "Orvanta 1.10.0 is available. You have version 1.4.0."},
        {"200 OK", R"({"version": "1.4"})", UpdateOutcome::Kind::upToDate, "Orvanta 1.4.0 is the newest version."},
        {"200 OK", R"({"version": "1.3.9"})", UpdateOutcome::Kind::upToDate, "Orvanta 1.4.0 is the newest version."},
        {"200 OK", R"({"version": "next"})", UpdateOutcome::Kind::failed, "The update information could not be read."},
        {"200 OK", "<html>not json</html>", UpdateOutcome::Kind::failed, "The update information could not be read."},
        {"200 OK", R"(["1.5"])", UpdateOutcome::Kind::failed, "The update information could not be read."},
    };
    for (const auto& c : cases) {
        FeedServer server(c.status, c.body);
        const UpdateOutcome outcome = check(server.address());
        EXPECT_EQ(outcome.kind, c.kind) << c.body.toStdString();
        EXPECT_EQ(outcome.message, c.message) << c.body.toStdString();
        EXPECT_TRUE(server.request().startsWith("GET /feed.json HTTP/1.1\r\n"));
    }
    // An address with the file scheme is dropped from the outcome, while the version beside it is
    // still taken over.
    FeedServer notes("200 OK", R"({"version": "2", "releaseNotes": "file:///etc/passwd"})");
    const UpdateOutcome outcome = check(notes.address());
    EXPECT_EQ(outcome.latestVersion, "2");
    EXPECT_TRUE(outcome.releaseNotes.isEmpty());
}

TEST_F(UpdaterTest, FailuresInPlainWords) {
    UpdateOutcome outcome;
    // The second status has no reason phrase, so the message quotes the bare number without a
    // trailing space.
    for (const auto& [status, answer] : {std::pair{"404 Not Found", "“404 Not Found”"}, std::pair{"503", "“503”"}}) {
        FeedServer refusing(status, "gone");
        outcome = check(refusing.address());
        EXPECT_EQ(outcome.kind, UpdateOutcome::Kind::failed);
        EXPECT_EQ(outcome.message, QString("Could not check for updates: the server answered %1.").arg(answer));
    }

    // A port nobody listens on.
    QString unreachable;
    {
        // The server takes a port and gives it up at the closing brace. The address stays well
        // formed, but a connection to it is refused.
        FeedServer closed("200 OK", "{}");
        unreachable = closed.address();
    }
    outcome = check(unreachable);
    EXPECT_EQ(outcome.kind, UpdateOutcome::Kind::failed);
    EXPECT_EQ(outcome.message, "Could not check for updates: the update server could not be reached.");

    // An empty address is an outcome of its own and not a failure. An address with a scheme other
    // than the web's is answered with its own message.
    EXPECT_EQ(check("").kind, UpdateOutcome::Kind::noFeed);
    EXPECT_EQ(check("ftp://127.0.0.1/feed").message, "The update address is not a web address.");
}

TEST_F(UpdaterTest, AutomaticChecksAreStoredAndSpeakOnlyOfNewVersions) {
    FeedServer same("200 OK", R"({"version": "1.4.0"})");
    defaults->setValue(Updater::kFeedKey, same.address());
    {
        Updater updater(defaults, "1.4.0");
        EXPECT_FALSE(updater.automaticallyChecksForUpdates());
        updater.setAutomaticallyChecksForUpdates(true);
    }
    // A second object over the same file is asked, so the flag has to have been stored and not
    // merely kept by the updater, which is gone by now.
    Defaults reread(scratch.filePath("d.ini"), {"orvanta"});
    EXPECT_TRUE(reread.flag(Updater::kAutomaticKey));

    // The feed offers 1.4.0 both times. Running 1.4.0 finds nothing new and must stay silent,
    // running 1.3.0 must report, so one outcome is left after two checks. The wait uses
    // checkFinished because the silent check gives the recorder nothing to wait for.
    for (const char* running : {"1.4.0", "1.3.0"}) {
        Updater updater(defaults, running);
        updater.setReporter(recorder);
        bool finished = false;
        QObject::connect(&updater, &Updater::checkFinished, [&] { finished = true; });
        updater.start();
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    }
    ASSERT_EQ(recorder->outcomes.size(), 1u);
    EXPECT_EQ(recorder->outcomes[0].kind, UpdateOutcome::Kind::newerVersion);
}

// The result is 1, 0 or -1 for newer, equal or older, and none when either text is not made of
// digits and single dots. An empty part, a suffix and a sign are each refused instead of being
// read as far as they go.
TEST(VersionOrderTest, DottedNumbers) {
    EXPECT_EQ(Updater::compareVersions("1.10", "1.9"), 1);
    EXPECT_EQ(Updater::compareVersions("1.2", "1.2.0"), 0);
    EXPECT_EQ(Updater::compareVersions("0.9.9", "1"), -1);
    EXPECT_EQ(Updater::compareVersions("1..2", "1"), std::nullopt);
    EXPECT_EQ(Updater::compareVersions("1.2-beta", "1"), std::nullopt);
    EXPECT_EQ(Updater::compareVersions("+1", "1"), std::nullopt);
}

} // namespace
