// The texts that name the user's computer or its own programs, chosen when the program is built: a
// macOS build says "this Mac", other desktops get their own short words. One row per text.
#pragma once

namespace orvanta::ComputerTexts {

#if defined(__APPLE__)
inline constexpr bool kMacBuild = true;
#else
inline constexpr bool kMacBuild = false;
#endif

// The macOS text or the text of every other desktop, by build.
constexpr const char* pick(const char* mac, const char* other) { return kMacBuild ? mac : other; }

// The start screen's footnote.
inline constexpr const char* kStartFootnote =
    pick("Everything stays on this Mac. Orvanta never uploads your files and never changes them.",
         "Everything stays on this computer. Orvanta never uploads your files and never changes them.");

// The reading-progress sheet's explanation.
inline constexpr const char* kReadingExplanation =
    pick("This lets Orvanta cover the words you choose to hide. It all happens on this Mac. The first time "
         "after installing can take up to a minute while macOS prepares text recognition; after that each "
         "screenshot takes a moment. You can export when it finishes.",
         "This lets Orvanta cover the words you choose to hide. It all happens on this computer. Nothing "
         "needs preparing the first time; each screenshot takes a moment. You can export when it finishes.");

} // namespace orvanta::ComputerTexts
