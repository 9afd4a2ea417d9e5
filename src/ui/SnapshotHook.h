// Pictures of the window for scripts, driven by four defaults keys (so also "-KEY value" on the
// command line): "OVLight" true gives the whole application a light palette; "OVSnapshot" names the PNG
// file to write; "OVWindow" ("1200x800") sizes the content first; "OVDelay" is the wait in seconds
// before the picture (3 when absent). Every failure ends the hook silently.
#pragma once

#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace orvanta {

class Defaults;
class MainWindow;

namespace SnapshotHook {

inline constexpr int kScheduleMilliseconds = 500;
inline constexpr int kSettleMilliseconds = 500;
inline constexpr double kDefaultDelaySeconds = 3.0;

// The content size of an "OVWindow" text: a width and a height joined by "x"; none when malformed.
std::optional<QSize> windowSize(const QString& text);

// Applies "OVLight" at once and, when "OVSnapshot" is set, schedules the picture of the window.
void snapshotIfRequested(const Defaults& defaults, MainWindow& window);

} // namespace SnapshotHook

} // namespace orvanta
