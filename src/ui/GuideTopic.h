// One topic of the export guide: how to get one kind of material out of its application and into the
// materials folder. The twelve topics are built into the program.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvanta {

struct GuideTopic {
    struct Colour {
        double red = 0;
        double green = 0;
        double blue = 0;
        bool operator==(const Colour&) const = default;
    };

    // The name in the list and the heading of the page; unique, the topic's identity.
    QString title;
    // The named symbol that stands for the topic when no application icon does.
    QString symbol;
    QString summary;
    QStringList steps;
    std::optional<QString> tip;
    // Identifiers of the applications whose icon stands for the topic, the first installed one winning:
    // the macOS bundle identifiers, then the desktop entries of Linux applications in the same role.
    std::vector<QString> apps;
    // The badge behind the symbol (sRGB); none for a plain symbol.
    std::optional<Colour> color;

    const QString& id() const { return title; }
    bool operator==(const GuideTopic& other) const { return title == other.title; }

    // The twelve topics in display order, without applications or colours; built once.
    static const std::vector<GuideTopic>& topics();
    // The same topics with their applications and badge colours; built once.
    static const std::vector<GuideTopic>& all();
};

inline size_t qHash(const GuideTopic& topic, size_t seed = 0) {
    return qHash(topic.title, seed);
}

} // namespace orvanta
