// The texts that name the user's computer or its own programs, chosen when the program is built: a
// macOS build says "this Mac", other desktops get their own short words. One row per text.
#pragma once

namespace orvanta::ComputerTexts {

#if defined(__APPLE__)
// A constant rather than a macro around each text, so every build compiles both wordings and a
// mistake in either one shows up everywhere.
inline constexpr bool kMacBuild = true;
#else
// Covers Windows and Linux alike, so the second wording has to suit both.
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

// The export guide's texts that name the user's computer, its tools or its own programs.
inline constexpr const char* kWhatsAppIPhoneSendStep =
    pick("Send the file to your Mac, for example with AirDrop or Save to Files.",
         "Send the file to your computer, for example with a USB cable or a cloud drive.");
// The route is the same in both builds; only the name of the receiving computer changes.
inline constexpr const char* kWhatsAppAndroidShareStep =
    pick("Share the file to your email or Google Drive, then download it on your Mac.",
         "Share the file to your email or Google Drive, then download it on your computer.");
// The second text still says "a Mac", because Messages runs only on Apple's systems and another
// computer cannot take its place.
inline constexpr const char* kIMessageSummary =
    pick("Use Quillery to export the conversation from Messages on your Mac.",
         "Use Quillery to export the conversation from Messages on a Mac.");
// As in the summary above, "this Mac" would be untrue in the other builds.
inline constexpr const char* kIMessageMessagesStep =
    pick("Make sure your messages are on this Mac (Messages in iCloud on your iPhone and Mac).",
         "Make sure your messages are on a Mac (Messages in iCloud on your iPhone and Mac).");
// The curly apostrophe is outside ASCII, so the text has to be decoded as UTF-8; QString's
// constructor from const char* does that, a Latin-1 conversion would garble it.
inline constexpr const char* kTelegramSummary =
    pick("Export from Telegram Desktop on a Mac or PC. The phone app can’t export chats.",
         "Export from Telegram Desktop on your computer. The phone app can’t export chats.");
// Both wordings name the .txt file, the form in which the chat arrives.
inline constexpr const char* kLineSaveStep =
    pick("Save or send the .txt file to your Mac.", "Save or send the .txt file to your computer.");
// AirDrop and Image Capture exist only on Apple's systems, hence the cable or cloud drive. Both
// texts promise that the dates survive, so a route added here has to keep them.
inline constexpr const char* kWeChatCopyStep =
    pick("In Photos, select the screenshots and AirDrop them to your Mac, or use Image Capture. Their dates come "
         "with them.",
         "In Photos, select the screenshots and copy them to your computer with a USB cable or a cloud drive. "
         "Their dates come with them.");
// Begins with "Or", so it reads properly only after another way of getting screenshots, such as
// kWeChatCopyStep.
inline constexpr const char* kWeChatDesktopStep =
    pick("Or use WeChat for Mac and take screenshots with Shift-Command-4.",
         "Or use WeChat on your computer and take screenshots with the Print Screen key.");
// Adjacent literals are joined without a separator, so each piece that breaks between words keeps
// its trailing space: "so it can " and "cover" would otherwise run together.
inline constexpr const char* kWeChatFolderStep =
    pick("Put the screenshots in your materials folder. Orvanta reads the text in them on your Mac, so it can "
         "cover words you choose to hide.",
         "Put the screenshots in your materials folder. Orvanta reads the text in them on your computer, so it "
         "can cover words you choose to hide.");
// The phone's buttons are the same in both texts; only the desktop shortcut depends on the build.
inline constexpr const char* kSignalScreenshotStep =
    pick("Take screenshots on your phone (side button + volume up) or in Signal Desktop with Shift-Command-4.",
         "Take screenshots on your phone (side button + volume up) or in Signal Desktop with the Print Screen "
         "key.");
// Copying and filing are one step here, while WeChat has kWeChatFolderStep for the second half.
inline constexpr const char* kSignalCopyStep =
    pick("AirDrop the screenshots to your Mac and put them in your materials folder.",
         "Copy the screenshots to your computer and put them in your materials folder.");
// The two builds describe different programs, dragging from Apple Mail or saving through
// Thunderbird's menu, but both end with an .eml file in the materials folder.
inline constexpr const char* kEmailFirstStep =
    pick("Apple Mail: drag a message from the message list into your materials folder in Finder. It is saved as "
         "an .eml file.",
         "Thunderbird: select the message, choose File › Save As › File and save it in your materials folder. "
         "It is saved as an .eml file.");
// "The same way" in the macOS text refers to the drag in kEmailFirstStep, so it has to follow that
// step.
inline constexpr const char* kEmailSecondStep =
    pick("Outlook for Mac: drag the message into the folder in Finder the same way.",
         "Other mail programs: save or export the message as an .eml file into the folder.");
// Photos is an Apple application; the other text names no program, as there is no single one to
// expect.
inline constexpr const char* kPhotosSelectStep =
    pick("In Photos on your Mac, select the photos and videos.",
         "In your photo app or file manager, select the photos and videos.");
// Acts on the selection made in kPhotosSelectStep. Both wordings insist on unmodified originals,
// since an ordinary export can re-encode a picture.
inline constexpr const char* kPhotosExportStep =
    pick("Choose File › Export › Export Unmodified Original, and pick your materials folder.",
         "Copy or export the unmodified originals into your materials folder.");
// "Too" ties this to the preceding export, so it makes no sense as the first step.
inline constexpr const char* kPhotosPhoneStep =
    pick("From an iPhone, AirDrop keeps the dates too.", "From a phone, copying over a USB cable keeps the dates too.");

} // namespace orvanta::ComputerTexts
