// The live preview and the export: the selection rendered in the background, written atomically.
#include "app/AppModel.h"

#include "app/FutureWatch.h"

#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <limits>

namespace orvanta {

namespace fs = std::filesystem;

namespace {

// The worker converts the bytes to a QByteArray, so the window's thread only has to move them into
// place.
struct Rendered {
    QByteArray data;
    std::int64_t pageCount = 0;
};

// With neither parts nor an error, as when default-made, it ends the export without a message.
struct Exported {
    std::vector<std::string> parts;
    std::optional<QString> error;
};

// Writes the bytes through a temporary file in the same folder, renamed over the file at the end.
std::optional<QString> writeAtomically(const fs::path& file, const std::string& bytes) {
    QSaveFile out(QFile::decodeName(file.c_str()));
    // The three steps short-circuit: a failed open or a short write never reaches commit(), which
    // does the rename, so a file already at this path keeps its old content until all the new
    // bytes are written.
    if (out.open(QIODevice::WriteOnly) &&
        out.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
        out.commit()) {
        return std::nullopt;
    }
    // Read before cancelWriting(), so that the text describes the step that failed.
    const QString reason = out.errorString();
    out.cancelWriting();
    return QString("Could not save “%1”: %2.").arg(QFile::decodeName(file.filename().c_str()), reason);
}

} // namespace

QString AppModel::documentName(const Settings& settings) {
    QStringList names;
    // Empty fields are left out, so no stray separator appears: title "A" and applicant "B" give
    // "A - B", title "A" alone gives "A".
    for (const std::string* name : {&settings.title, &settings.applicant}) {
        if (!name->empty()) {
            names << QString::fromStdString(*name);
        }
    }
    QString name = names.isEmpty() ? QStringLiteral("Relationship evidence") : names.join(" - ");
    // A slash would be taken as a folder separator in a path: "2023/24" becomes "2023-24".
    name.replace('/', '-');
    return name;
}

std::optional<std::int64_t> AppModel::byteLimit(std::int64_t maxFileMB) {
    constexpr std::int64_t kMegabyte = 1'000'000;
    // Dividing the maximum tests for overflow before the multiplication can happen: 9223372036854
    // is the largest value accepted. 25 gives 25000000 bytes; 0, a negative or a larger number
    // gives none, which the export takes as "do not split".
    if (maxFileMB < 1 || maxFileMB > std::numeric_limits<std::int64_t>::max() / kMegabyte) {
        return std::nullopt;
    }
    return maxFileMB * kMegabyte;
}

// ---- The preview ----

void AppModel::cancelPreview() {
    // Three steps for three states: the timer holds a render not yet begun, the generation makes
    // the callback drop the result of one already running, and the stop request lets that one end
    // early. The generation is still needed because a render may complete in spite of the request.
    previewTimer_.stop();
    ++previewGeneration_;
    previewStop_.request_stop();
}

void AppModel::schedulePreview() {
    cancelPreview();
    if (!scan_->has_value() || selected_->empty()) {
        setPreview(std::nullopt);
        setPreviewPageCount(0);
        // Nothing will render: a render cancelled above must not leave the spinner turning.
        setIsRenderingPreview(false);
        return;
    }
    // Fixes the input for renderPreview, which moves the first two out again and so needs a new
    // schedulePreview before each run. Since cancelPreview stopped the timer, every change starts
    // the wait afresh and a burst of changes leads to one render.
    previewSelected_ = selected_;
    previewScan_ = scan_;
    previewSettings_ = settings_;
    // A selection of exactly kPreviewItemLimit items is shown whole and does not count as
    // truncated.
    previewTruncation_ = selected_->size() > kPreviewItemLimit;
    previewTimer_.start();
}

void AppModel::renderPreview() {
    // Copied now, so that the callback can compare its own generation with the one current when it
    // runs.
    const std::uint64_t generation = previewGeneration_;
    const bool truncated = previewTruncation_;
    setIsRenderingPreview(true);
    // A stop source cannot be reset once triggered, so each render gets a new one; with the old
    // one it could be stopped from the start.
    previewStop_ = std::stop_source();
    QFuture<std::optional<Rendered>> render = QtConcurrent::run(
        [make = calls_.make, selected = std::move(previewSelected_), scan = std::move(previewScan_),
         settings = previewSettings_, stop = previewStop_.get_token()]() -> std::optional<Rendered> {
            try {
                PDFExporter::Output output = make(exportInput(*selected, **scan, settings, kPreviewItemLimit), stop);
                return Rendered{QByteArray::fromStdString(output.data), output.pageCount};
            } catch (const std::exception&) {
                // A failure becomes an empty result, on which the callback leaves the preceding
                // preview in place.
                return std::nullopt;
            }
        });
    whenDone(this, render, [this, generation, truncated](QFuture<std::optional<Rendered>> finished) {
        // An outdated render touches nothing, not even the spinner, which may by now belong to a
        // newer one.
        if (generation != previewGeneration_) {
            return;
        }
        setIsRenderingPreview(false);
        if (std::optional<Rendered> rendered = finished.resultCount() > 0 ? finished.result() : std::nullopt) {
            setPreview(std::move(rendered->data));
            setPreviewPageCount(rendered->pageCount);
            setPreviewTruncated(truncated);
        }
        Q_EMIT previewFinished();
    });
}

// ---- The export ----

QFuture<void> AppModel::exportPDF() {
    // Each path through the export, including a refusal, a failure or a dismissed panel, must
    // finish this promise, or whoever waits on the returned future would hang.
    auto done = startedPromise();
    if (isReadingScreenshots_ || !scan_->has_value() || selected_->empty()) {
        done->finish();
        return done->future();
    }
    // The name and the limit are taken from the same settings as the render, before control
    // returns to the user.
    const QString name = documentName(settings_);
    const std::optional<std::int64_t> limit = byteLimit(settings_.maxFileMB);
    setIsExporting(true);
    QFuture<Exported> rendered =
        QtConcurrent::run([make = calls_.make, split = calls_.split, selected = selected_, scan = scan_,
                           settings = settings_, limit]() -> Exported {
            Exported result;
            try {
                // Unlike the preview, the export passes no item limit, and its empty stop token
                // can never be triggered, so changes to the selection do not interrupt it.
                PDFExporter::Output output = make(exportInput(*selected, **scan, settings, std::nullopt), {});
                if (limit) {
                    result.parts = split(output.data, *limit);
                } else {
                    result.parts.push_back(std::move(output.data));
                }
            } catch (const std::exception& error) {
                result.error = QString::fromUtf8(error.what());
            }
            return result;
        });
    whenDone(this, rendered, [this, name, limit, done](QFuture<Exported> finished) {
        Exported result = finished.resultCount() > 0 ? finished.result() : Exported{};
        if (result.error || result.parts.empty()) {
            if (result.error) {
                setErrorMessage(result.error);
            }
            setIsExporting(false);
            done->finish();
            return;
        }
        // Shared ownership lets the panel's callback keep the bytes alive without copying them.
        saveParts(std::make_shared<const std::vector<std::string>>(std::move(result.parts)), limit, name, done);
    });
    return done->future();
}

void AppModel::saveParts(std::shared_ptr<const std::vector<std::string>> parts, std::optional<std::int64_t> limit,
                         const QString& name, std::shared_ptr<QPromise<void>> done) {
    // The count decides what the panel's answer means: with one part it is the file to write, with
    // more it is the folder that receives them.
    const auto count = static_cast<std::int64_t>(parts->size());
    Panel panel;
    if (count == 1) {
        panel.kind = Panel::Kind::savePDF;
        panel.proposedName = name + ".pdf";
        panel.canCreateFolders = true;
    } else {
        panel.kind = Panel::Kind::chooseFolder;
        panel.canCreateFolders = true;
        panel.prompt = QString("Save %1 Files Here").arg(count);
        panel.message = QString("The PDF is split into %1 files of at most %2 MB each. Page numbers continue from "
                                "one file to the next.")
                            .arg(count)
                            .arg(settings_.maxFileMB);
    }
    // The exporting flag stays set while the panel is open, and is cleared only once it is
    // dismissed or the writing has ended.
    whenDone(this, present(panel), [this, parts, limit, name, count, done](QFuture<std::optional<fs::path>> chosen) {
        const std::optional<fs::path> place = chosen.resultCount() > 0 ? chosen.result() : std::nullopt;
        if (!place) {
            setIsExporting(false);
            done->finish();
            return;
        }
        std::vector<fs::path> written;
        if (count == 1) {
            if (std::optional<QString> error = writeAtomically(*place, parts->front())) {
                setErrorMessage(error);
            } else {
                written.push_back(*place);
            }
        } else {
            for (std::int64_t i = 0; i < count; ++i) {
                const QString file = QString("%1 - Part %2 of %3.pdf").arg(name).arg(i + 1).arg(count);
                const fs::path path = *place / fs::path(QFile::encodeName(file).toStdString());
                if (std::optional<QString> error = writeAtomically(path, (*parts)[static_cast<std::size_t>(i)])) {
                    setErrorMessage(error);
                    // Emptying the list skips the block below, so nothing is revealed and the size
                    // warning cannot replace this error. Parts written before the failure stay in
                    // the folder.
                    written.clear();
                    break;
                }
                written.push_back(path);
            }
        }
        if (!written.empty()) {
            if (revealer_) {
                revealer_->reveal(written);
            }
            // Tests the real sizes, since a split can leave a part above the limit: at 25 MB, a
            // part of 25000000 bytes still fits and one of 25000001 does not. Without a limit this
            // is false.
            const bool over = limit && std::ranges::any_of(*parts, [&](const std::string& part) {
                return static_cast<std::int64_t>(part.size()) > *limit;
            });
            if (count > 1 && over) {
                setErrorMessage(QString("One page is larger than %1 MB on its own, so its file is over the limit. "
                                        "Use fewer or smaller photos on that page.")
                                    .arg(settings_.maxFileMB));
            }
        }
        setIsExporting(false);
        done->finish();
    });
}

} // namespace orvanta
