/*
 * Joins two built-in tables by title: the texts from makeTopics, and the applications and badge
 * colours from badges(). GuideTopic::all() copies the first and fills in the second wherever a
 * title matches. Titles are therefore keys as well as visible text, and one changed in a single
 * table loses its icon data without any error. The tables are function-local statics, built at
 * first use, so the references handed out stay valid while the program runs.
 */
#include "ui/GuideTopic.h"

#include "ui/ComputerTexts.h"
#include "ui/SourceBadge.h"

namespace orvanta {
namespace {

// The order of the calls below is the order in the guide's list. Phrases written as T:: constants
// come from ComputerTexts; the others are literals, some with characters beyond ASCII. QString
// reads those as UTF-8, so the file has to stay in that encoding.
std::vector<GuideTopic> makeTopics() {
    namespace T = ComputerTexts;
    std::vector<GuideTopic> topics;
    const auto add = [&](QString title, QString symbol, QString summary, QStringList steps,
                         std::optional<QString> tip = std::nullopt) {
        // The values go in by position, so they have to follow the order of the fields in
        // GuideTopic. The last two, the applications and the colour, stay empty here until all()
        // fills them. A call without a tip stores nullopt, and the guide's page then has no tip
        // panel.
        topics.push_back({std::move(title), std::move(symbol), std::move(summary), std::move(steps), std::move(tip),
                          {}, std::nullopt});
    };
    // This title and the Android one share a single row in badges(), so both topics get the same
    // applications and colour.
    add("WhatsApp (iPhone)", "phone.fill", "Export each chat with its photos as one .zip file.",
        {
            "Open the chat with your partner.",
            "Tap your partner’s name at the top.",
            "Scroll down and tap Export Chat.",
            "Choose Attach Media to include photos, or Without Media for text only.",
            T::kWhatsAppIPhoneSendStep,
            "Put the .zip in your materials folder. You don’t need to unzip it.",
        },
        "WhatsApp limits how many messages one export can hold, and the limit is lower with media. For a very "
        "long chat, also export it Without Media to get more of the text, and keep the full history on your "
        "phone as the original.");
    add("WhatsApp (Android)", "phone.fill", "Export each chat from the chat menu.",
        {
            "Open the chat with your partner.",
            "Tap ⋮ (More) › More › Export chat.",
            "Choose Include media or Without media.",
            T::kWhatsAppAndroidShareStep,
            "Put the .txt or .zip file in your materials folder.",
        });
    add("iMessage and SMS", "message.fill", T::kIMessageSummary,
        {
            T::kIMessageMessagesStep,
            "Open Quillery and choose the conversation with your partner.",
            "Click Export. Quillery saves a folder with the PDF, a spreadsheet and the attachments.",
            "Put that whole folder in your materials folder. Orvanta reads it, including the photos.",
        });
    add("Telegram", "paperplane.fill", T::kTelegramSummary,
        {
            "Install Telegram Desktop from desktop.telegram.org and log in.",
            "Open the chat with your partner.",
            "Click ⋮ at the top right › Export chat history.",
            "Tick Photos if you want them.",
            "Set Format to “Machine-readable JSON”. The HTML format can’t be read.",
            "Click Export, then put the whole export folder (with result.json) in your materials folder.",
        },
        "Calls are included in the export automatically.");
    // Neighbouring literals join into one string, so commas and not line ends separate the steps:
    // the list below makes six. A lost comma would merge two steps and change the numbers on the
    // page.
    add("Messenger (Facebook)", "bolt.fill", "Request a copy of your messages from Meta in JSON format.",
        {
            "On facebook.com, open Accounts Center › Your information and permissions › Download your "
            "information.",
            "Choose to download to your device, pick your Facebook profile and select only Messages.",
            "Choose the date range, set Format to JSON and Media quality to High, then create the files.",
            "Meta emails you when the download is ready (this can take a while). Download and unzip it.",
            "Inside, open your_facebook_activity › messages › inbox and find the folder named after your partner.",
            "Copy only that folder into your materials folder. Long chats have several message_1.json, "
            "message_2.json files; keep them together.",
        },
        "Meta stores times in UTC. Choose the time zone the conversation took place in under Layout › Time zone.");
    // The summary and the tip both point to the Messenger topic, which comes directly before this
    // one in the list. Renaming or moving that topic means rewording them.
    add("Instagram", "camera.fill", "Same as Messenger: request your messages from Meta in JSON format.",
        {
            "In Instagram, open Settings › Accounts Center › Your information and permissions › Download your "
            "information.",
            "Pick your Instagram profile and select only Messages.",
            "Set Format to JSON and Media quality to High, then create the files.",
            "When the download is ready, unzip it and open your_instagram_activity › messages › inbox.",
            "Copy only the folder named after your partner into your materials folder.",
        },
        "Like Messenger, times are in UTC; set Layout › Time zone.");
    add("LINE", "bubble.left.fill", "Export the chat history as a text file.",
        {
            "Open the chat with your partner.",
            "Tap the menu (≡) at the top right › Settings › Export chat history.",
            T::kLineSaveStep,
            "Put the .txt file in your materials folder.",
        },
        "The text export doesn’t include photos. Save the photos you need separately.");
    add("WeChat", "camera.viewfinder", "WeChat has no export Orvanta can read, so use screenshots.",
        {
            "On your iPhone, open the chat and take a screenshot (side button + volume up). Scroll and take the "
            "next one, letting them overlap a little.",
            "Choose a few representative screens for each month rather than the whole history.",
            T::kWeChatCopyStep,
            T::kWeChatDesktopStep,
            T::kWeChatFolderStep,
        },
        "WeChat’s “Backup and Migrate” to a computer creates an encrypted backup that no other app can read.");
    add("Signal", "camera.viewfinder", "Signal has no chat export, so use screenshots.",
        {
            T::kSignalScreenshotStep,
            "Pick a few representative screens for each month.",
            T::kSignalCopyStep,
        });
    add("Email", "envelope.fill", "Save booking confirmations and letters as .eml files.",
        {
            T::kEmailFirstStep,
            T::kEmailSecondStep,
            "Gmail on the web: open the message, click ⋮ › Download message, and move the .eml file into the "
            "folder.",
            "A whole mailbox exported as .mbox also works.",
        });
    // The row for this title in badges() has applications but no colour, so with no application
    // icon to show, the topic falls back to its plain symbol.
    add("Photos and videos", "photo.on.rectangle", "Export originals so the date they were taken comes with them.",
        {
            T::kPhotosSelectStep,
            T::kPhotosExportStep,
            T::kPhotosPhoneStep,
            "Avoid screenshots of photos and photos sent through chat apps that strip dates; Orvanta then has "
            "to guess the date from the file.",
        });
    // No row in badges() has this title. The topic keeps an empty application list and no colour
    // even in all(), so it can't get a coloured badge.
    add("Documents", "doc.text.fill", "Tickets, bookings, bank statements, leases and certificates as PDF.",
        {
            "Download PDFs from the airline, hotel, bank or landlord, or scan paper documents to PDF.",
            "Put them in your materials folder. Orvanta sorts them into travel, finance, home and certificates "
            "by their words, and reads the date printed on them.",
            "Password-protected PDFs can’t be read; save an unprotected copy.",
        });
    return topics;
}

// One row of the joining table. It can serve several titles, and either its applications or its
// colour may be empty.
struct Applications {
    QStringList titles;
    std::vector<QString> apps;
    std::optional<GuideTopic::Colour> color;
};

// Applications and badge colours by title. Where a sidebar source kind comes from the same application,
// its identifiers are the sidebar's.
const std::vector<Applications>& badges() {
    // The colour parts are fractions from 0 to 1: 0.15, 0.83 and 0.40 come to about 38, 212 and
    // 102 out of 255. A row with an empty identifier list relies on its colour for a badge; a row
    // with nullopt relies on its applications and otherwise shows the plain symbol.
    static const std::vector<Applications> table = {
        {{"WhatsApp (iPhone)", "WhatsApp (Android)"},
         SourceBadge::applicationIDs(SourceKind::whatsapp),
         GuideTopic::Colour{0.15, 0.83, 0.40}},
        {{"iMessage and SMS"}, SourceBadge::applicationIDs(SourceKind::quillery), GuideTopic::Colour{0.20, 0.78, 0.35}},
        {{"Telegram"}, SourceBadge::applicationIDs(SourceKind::telegram), GuideTopic::Colour{0.16, 0.67, 0.93}},
        {{"Messenger (Facebook)"}, {}, GuideTopic::Colour{0.00, 0.52, 1.00}},
        {{"Instagram"}, {}, GuideTopic::Colour{0.88, 0.19, 0.42}},
        {{"LINE"}, SourceBadge::applicationIDs(SourceKind::line), GuideTopic::Colour{0.02, 0.78, 0.33}},
        {{"WeChat"}, {"com.tencent.xinWeChat"}, GuideTopic::Colour{0.03, 0.76, 0.38}},
        {{"Signal"},
         {"org.whispersystems.signal-desktop", "org.signal.Signal", "signal-desktop"},
         GuideTopic::Colour{0.23, 0.46, 0.94}},
        {{"Email"}, SourceBadge::applicationIDs(SourceKind::emails), std::nullopt},
        {{"Photos and videos"}, SourceBadge::applicationIDs(SourceKind::photos), std::nullopt},
    };
    return table;
}

} // namespace

// The first call builds the list and later calls return the same one. C++ guarantees that the
// initialisation runs once even when threads arrive together.
const std::vector<GuideTopic>& GuideTopic::topics() {
    static const std::vector<GuideTopic> topics = makeTopics();
    return topics;
}

// Topics compare equal by title alone, so an entry here equals its bare counterpart from topics()
// although its applications and colour differ.
const std::vector<GuideTopic>& GuideTopic::all() {
    static const std::vector<GuideTopic> all = [] {
        // Works on a copy, so the list that topics() hands out stays without applications and
        // colours.
        std::vector<GuideTopic> filled = topics();
        for (GuideTopic& topic : filled) {
            for (const Applications& badge : badges()) {
                // The match is exact and case-sensitive. "WhatsApp (Android)", for example, is
                // found as the second title of the first row and takes that row's data. The loop
                // does not stop at a match, so if a title stood in two rows the later one would
                // win; at present each title stands in one.
                if (badge.titles.contains(topic.title)) {
                    topic.apps = badge.apps;
                    topic.color = badge.color;
                }
            }
        }
        return filled;
    }();
    return all;
}

} // namespace orvanta
