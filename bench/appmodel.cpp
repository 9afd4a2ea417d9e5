// The application model on the GUI thread with a scan of 200,000 messages over five years in eight
// conversations: the time of a keystroke in the title field (the settings write, the recompute it skips,
// the preview it schedules, and the event handling until the next keystroke), the time of ticking a
// conversation out and in (a full recompute), and the time from the last keystroke to the published
// preview bytes. References in the same process: the selection alone (what a full recompute must do),
// and one render of the preview's 250 items.
// Usage: bench_appmodel
#include "app/AppModel.h"
#include "app/Defaults.h"
#include "model/Selection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace orvanta;
using Clock = std::chrono::steady_clock;

namespace {

// The total over all conversations. generate gives the last conversation whatever the earlier ones
// leave, so the sum is exact although the shares are rounded down.
constexpr int kMessages = 200000;
constexpr int kConversations = 8;
constexpr int kBursts = 3;
constexpr int kKeystrokes = 15;
// Must stay well below the 250 ms that main subtracts as the wait before a preview. With a longer
// gap previews would run between keystrokes and the count of one render per burst would no longer
// hold.
constexpr int kKeystrokeGapMs = 60;
constexpr int kTicks = 10;

// The fixed seed gives the same scan on every run. All generators draw from this one sequence, so
// an added or reordered draw changes everything generated after it.
std::mt19937_64 rng(20250105);

std::string hexDigits(std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out(length, '0');
    for (char& c : out) {
        c = digits[rng() % 16];
    }
    return out;
}

// Appends whole words until the length is reached, so the result may run over: for 5, "see " has 4
// bytes and a second word follows. It ends in a space.
std::string words(std::size_t length) {
    static const char* vocabulary[] = {"see", "you", "tonight", "love", "dinner", "flight", "tomorrow", "ok",
                                       "miss", "call", "me", "when", "landed", "home", "the", "photos"};
    std::string out;
    while (out.size() < length) {
        out += vocabulary[rng() % 16];
        out += ' ';
    }
    return out;
}

// Messages spread over 2020 to 2024, conversation sizes falling off as 1/rank.
ScanResult generate() {
    // tm_year counts from 1900, so 120 is 2020, and the month left at zero is January. timegm
    // reads the fields as UTC, which keeps the dates independent of the machine's time zone.
    std::tm start{};
    start.tm_year = 120;
    start.tm_mday = 1;
    const Date first = dateFromUnix(static_cast<double>(timegm(&start)));
    // In seconds. 1826.25 days from the start end at 06:00 on 31 December 2024, so no date falls
    // into 2025.
    const Date span = 5 * 365.25 * 86400;
    // The sum of 1/rank for eight conversations is about 2.718, which makes the first conversation
    // 200000 / 2.718, or 73,587 messages, and the second 36,793.
    double weights = 0;
    for (int rank = 1; rank <= kConversations; ++rank) {
        weights += 1.0 / rank;
    }
    ScanResult scan;
    scan.folder = "/materials";
    int made = 0;
    for (int rank = 1; rank <= kConversations; ++rank) {
        const int count = rank == kConversations ? kMessages - made
                                                 : static_cast<int>(kMessages / weights / rank);
        made += count;
        Source chat;
        chat.kind = SourceKind::whatsapp;
        chat.id = hexDigits(64);
        chat.name = "Chat " + std::to_string(rank);
        // The file record, the source and its items all carry the same id. That is what ties an
        // item to its file.
        chat.files.push_back(FileRecord{chat.name + ".txt", chat.id, 1000000});
        std::vector<Date> dates(static_cast<std::size_t>(count));
        for (Date& date : dates) {
            date = first + std::floor(span * static_cast<double>(rng() % 100000000) / 100000000.0);
        }
        // Sorted before the items are made, so that the positions 1, 2, 3 within a conversation
        // follow the time.
        std::sort(dates.begin(), dates.end());
        for (int i = 0; i < count; ++i) {
            Evidence item;
            item.kind = rng() % 200 == 0 ? ItemKind::call : ItemKind::message;
            item.date = dates[static_cast<std::size_t>(i)];
            item.sender = rng() % 2 ? "Rosa Vidal" : "Tom Hale";
            item.text = words(5 + rng() % 100);
            item.fileID = chat.id;
            item.position = i + 1;
            chat.items.push_back(std::move(item));
        }
        scan.sources.push_back(std::move(chat));
    }
    return scan;
}

// Processor time of the calling thread alone, so work done on other threads is not charged to the
// GUI thread.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the event loop for the time (sleeping while idle), returning this thread's processor time spent.
double spin(int milliseconds) {
    const double cpu = threadSeconds();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return threadSeconds() - cpu;
}

// Runs the event loop until the signal comes; false after the time limit.
template <typename Signal> bool waitFor(AppModel& model, Signal signal, int milliseconds) {
    // The signal counts only from the connection below onwards; one emitted earlier goes
    // unnoticed. Callers must therefore not run the event loop between the action and this call.
    QEventLoop loop;
    bool came = false;
    // The loop is the context object, so the connection ends with it and the captured references
    // are not used after the return. The timer below is bound to the loop in the same way.
    QObject::connect(&model, signal, &loop, [&] {
        came = true;
        loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return came;
}

// Tests the condition before handling events, so one that already holds returns at once. The limit
// is checked between batches of events, and a slow handler can overrun it.
bool spinUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) {
            return false;
        }
        // Returns as soon as nothing is pending, so the loop keeps the processor busy while it
        // waits. Only the opening phase uses it; measured gaps go through spin, which sleeps.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

struct Stats {
    double median = 0;
    double max = 0;
};

// Sorts its own copy, leaving the caller's order alone. The values must not be empty. For an even
// count the median is the upper of the middle two: of 20 values it is the eleventh smallest.
Stats stats(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

// Where the file cannot be read the three strings stay empty and only the two separating spaces
// are returned.
std::string load() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Holds both the settings file and the folder that is opened. Declared before the model, it is
    // deleted after it.
    QTemporaryDir scratch;
    const ScanResult generated = generate();
    std::printf("scan: %d messages in %d conversations, 2020 to 2024; load average %s\n", kMessages,
                kConversations, load().c_str());

    CoreCalls calls = CoreCalls::standard();
    // Hands back a copy of the generated scan whatever folder is asked for, so no import time
    // enters the figures. The capture is by reference, so generated has to outlive the model.
    calls.scan = [&generated](const std::filesystem::path&, DateOrder, const std::string&, std::stop_token) {
        return generated;
    };
    calls.warmUpTextRecognition = [] {};
    // The preview's own render time, measured where it runs.
    std::atomic<double> lastRender = 0;
    // The render time is stored before the output is returned, so it is in place by the time the
    // result can be published. The variable is atomic because the render may run on another thread
    // than main.
    calls.make = [&lastRender](const ExportInput& input, std::stop_token stop) {
        const auto started = Clock::now();
        PDFExporter::Output output = PDFExporter::make(input, std::move(stop));
        lastRender = secondsSince(started);
        return output;
    };
    auto defaults = std::make_shared<Defaults>(scratch.filePath("defaults.ini"), QStringList{"bench"});
    AppModel model(defaults, calls);
    Settings start = model.settings();
    start.title = "";
    start.applicant = "Rosa";
    model.setSettings(start);
    int published = 0;
    // Connected before the folder is opened, so that the first preview is counted too.
    QObject::connect(&model, &AppModel::previewFinished, [&] { ++published; });
    QFuture<void> opened = model.open(scratch.path().toStdString());
    // Waits for the first preview as well as for the opening. Otherwise that render could still be
    // running during the references and the first burst.
    if (!spinUntil([&] { return opened.isFinished() && published > 0; }, 120000)) {
        std::printf("the folder did not open\n");
        return 1;
    }
    std::printf("selected %zu of %zu candidates; preview of %lld pages\n", model.selected().size(),
                model.candidates().size(), static_cast<long long>(model.previewPageCount()));

    // References: what every recompute must do, and one render of the preview's items.
    std::vector<double> selections;
    for (int i = 0; i < 5; ++i) {
        const auto started = Clock::now();
        std::vector<Evidence> candidates = Selection::candidates(*model.scan(), model.settings());
        std::vector<Evidence> selected = Selection::selected(*model.scan(), model.settings());
        selections.push_back(secondsSince(started));
    }
    std::vector<double> renders;
    for (int i = 0; i < 5; ++i) {
        // The input is built before the clock starts, so that the figure is the render alone.
        const ExportInput input = exportInput(model.selected(), *model.scan(), model.settings(),
                                              AppModel::kPreviewItemLimit);
        const auto started = Clock::now();
        (void)PDFExporter::make(input);
        renders.push_back(secondsSince(started));
    }
    const Stats selection = stats(selections);
    const Stats render = stats(renders);
    std::printf("reference: Selection::candidates + selected  %8.2f ms (median)\n", selection.median * 1000);
    std::printf("reference: one render of 250 items         %8.2f ms (median)\n", render.median * 1000);

    // Typing the title in three bursts, one keystroke every 60 ms, each burst followed by its preview.
    std::vector<double> calls_;
    std::vector<double> busy;
    std::vector<double> toPreview;
    std::vector<double> renderInside;
    int rendersWhileTyping = 0;
    for (int burst = 0; burst < kBursts; ++burst) {
        Clock::time_point lastKeystroke;
        const int before = published;
        for (int i = 0; i < kKeystrokes; ++i) {
            // setSettings takes the whole settings, so each keystroke copies the current ones and
            // adds a letter. The title keeps growing across the bursts, to 45 letters at the end.
            Settings next = model.settings();
            next.title += static_cast<char>('a' + i % 26);
            const double cpu = threadSeconds();
            lastKeystroke = Clock::now();
            model.setSettings(next);
            calls_.push_back(secondsSince(lastKeystroke));
            const double inCall = threadSeconds() - cpu;
            // The last keystroke goes straight to waitFor, so each burst yields 14 samples of the
            // gap but 15 of the call.
            if (i + 1 < kKeystrokes) {
                busy.push_back(inCall + spin(kKeystrokeGapMs));
            }
        }
        if (!waitFor(model, &AppModel::previewFinished, 60000)) {
            std::printf("no preview after typing\n");
            return 1;
        }
        toPreview.push_back(secondsSince(lastKeystroke));
        renderInside.push_back(lastRender);
        // Leaves time for a surplus preview to arrive, so that it shows in the count below.
        spin(100);
        rendersWhileTyping += published - before;
    }
    const Stats keystroke = stats(calls_);
    const Stats keystrokeBusy = stats(busy);
    const Stats preview = stats(toPreview);
    std::printf("keystroke in Title: setSettings           %8.3f ms median, %8.3f ms max (%d keystrokes)\n",
                keystroke.median * 1000, keystroke.max * 1000, kBursts * kKeystrokes);
    std::printf("keystroke in Title: GUI thread until next  %8.3f ms median, %8.3f ms max (processor time)\n",
                keystrokeBusy.median * 1000, keystrokeBusy.max * 1000);
    std::printf("  = %.1f%% of a full recompute; target 16 ms\n", 100 * keystrokeBusy.max / selection.median);
    std::printf("renders while typing: %d in %d bursts (one each expected)\n", rendersWhileTyping, kBursts);
    // With a median of 0.40 s and a render of 0.15 s this prints (0.40 - 0.25) / 0.15, or 1.00
    // renders.
    std::printf("last keystroke to published preview       %8.1f ms median = 250 ms + %.2f renders of 250 items; "
                "target 250 ms + one render\n",
                preview.median * 1000, (preview.median - 0.25) / render.median);
    std::vector<double> overhead;
    for (std::size_t i = 0; i < toPreview.size(); ++i) {
        // Both lists have one entry per burst at the same index, so each render is taken from the
        // wait it belongs to.
        overhead.push_back(toPreview[i] - 0.25 - renderInside[i]);
    }
    std::printf("  of which the render itself               %8.1f ms median, the rest beyond 250 ms %.1f ms\n",
                stats(renderInside).median * 1000, stats(overhead).median * 1000);

    // Ticking a conversation out and in.
    std::vector<double> ticks;
    std::vector<double> tickBusy;
    for (int i = 0; i < kTicks; ++i) {
        // Takes the first three sources in turn. generate makes the conversations in falling order
        // of size, so these are the largest ones.
        const Source source = model.scan()->sources[static_cast<std::size_t>(i % 3)];
        // Out and then in again, so each round starts from the same selection.
        for (const bool included : {false, true}) {
            const double cpu = threadSeconds();
            const auto started = Clock::now();
            model.setIncluded(source, included);
            ticks.push_back(secondsSince(started));
            const double inCall = threadSeconds() - cpu;
            tickBusy.push_back(inCall + spin(30));
        }
    }
    const Stats tick = stats(ticks);
    const Stats tickCpu = stats(tickBusy);
    std::printf("source tick: setIncluded                   %8.2f ms median, %8.2f ms max (%d ticks)\n",
                tick.median * 1000, tick.max * 1000, 2 * kTicks);
    std::printf("source tick: GUI thread until next         %8.2f ms median, %8.2f ms max (processor time)\n",
                tickCpu.median * 1000, tickCpu.max * 1000);
    std::printf("  = %.2f times the selection alone; target 100 ms\n", tick.median / selection.median);

    // Ticking items with the hand-pick list shown: it reads the candidates whenever they change.
    std::vector<double> picks;
    // Connected only now, so the source ticks above do not pay for this read.
    QObject::connect(&model, &AppModel::candidatesChanged, [&] { (void)model.candidates().size(); });
    for (int i = 0; i < kTicks; ++i) {
        // The stride spreads the picks over the list and the remainder keeps them in range; the
        // list must not be empty. The item is copied because the ticks below may change the list.
        const Evidence item = model.candidates()[static_cast<std::size_t>(i) * 9973 % model.candidates().size()];
        // Both values are worked out before the loop body first runs. A selected item gives false,
        // then true, so it is turned over and put back.
        for (const bool picked : {!model.isSelected(item), model.isSelected(item)}) {
            const double cpu = threadSeconds();
            model.setSelected(item, picked);
            picks.push_back(threadSeconds() - cpu + spin(30));
        }
    }
    const Stats pick = stats(picks);
    std::printf("item tick, hand-pick list shown: GUI thread %7.2f ms median, %8.2f ms max (processor time)\n",
                pick.median * 1000, pick.max * 1000);
    std::printf("load average after: %s\n", load().c_str());
    return 0;
}
