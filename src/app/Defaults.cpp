/*
 * Answers each lookup from the launch arguments parsed at construction, and from the QSettings
 * store when they do not name the key. The typed readers all go through value(), so an override
 * reaches every one of them, and they convert text themselves because arguments arrive as strings.
 * Writing and removing touch only the store.
 */
#include "app/Defaults.h"

#include <QSettings>

namespace orvanta {

Defaults::Defaults(const QStringList& arguments)
    : store_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Orvanta", "Orvanta")),
      arguments_(launchArguments(arguments)) {}

Defaults::Defaults(const QString& file, const QStringList& arguments)
    : store_(std::make_unique<QSettings>(file, QSettings::IniFormat)), arguments_(launchArguments(arguments)) {}

// Defined here because the header only declares QSettings, and unique_ptr needs the complete type
// to delete it.
Defaults::~Defaults() = default;

QHash<QString, QString> Defaults::launchArguments(const QStringList& arguments) {
    QHash<QString, QString> pairs;
    // Starts after the program name and stops where no value can follow: "app -a 1 -b" gives only
    // a = "1".
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // A lone "-" and names starting with "--" are passed over, and the word after them is then
        // examined by itself.
        if (name.size() > 1 && name.startsWith('-') && !name.startsWith("--")) {
            pairs.insert(name.mid(1), arguments[i + 1]);
            // Steps over the value, so that in "-x -5" the "-5" is not taken as the next name.
            ++i;
        }
    }
    return pairs;
}

QVariant Defaults::value(const QString& key) const {
    if (const auto argument = arguments_.constFind(key); argument != arguments_.cend()) {
        return *argument;
    }
    return store_->value(key);
}

std::optional<QByteArray> Defaults::bytes(const QString& key) const {
    const QVariant stored = value(key);
    if (!stored.isValid()) {
        return std::nullopt;
    }
    if (stored.typeId() == QMetaType::QString) {
        return stored.toString().toUtf8();
    }
    return stored.toByteArray();
}

std::optional<QString> Defaults::text(const QString& key) const {
    const QVariant stored = value(key);
    if (!stored.isValid()) {
        return std::nullopt;
    }
    return stored.toString();
}

bool Defaults::flag(const QString& key) const {
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    const QString written = stored.toString().trimmed();
    if (written.compare("yes", Qt::CaseInsensitive) == 0 || written.compare("true", Qt::CaseInsensitive) == 0) {
        return true;
    }
    // "1" and "-2" are true; "0", "1.5", other words and an absent key, which reads as empty text,
    // are false.
    bool isNumber = false;
    const long long number = written.toLongLong(&isNumber);
    return isNumber && number != 0;
}

std::optional<double> Defaults::number(const QString& key) const {
    const QVariant stored = value(key);
    if (!stored.isValid()) {
        return std::nullopt;
    }
    // Going through text treats stored numbers and arguments alike: " 2.5 " gives 2.5 and "abc"
    // gives 0, while an absent key has already returned none.
    bool isNumber = false;
    const double number = stored.toString().trimmed().toDouble(&isNumber);
    return isNumber ? number : 0.0;
}

void Defaults::setValue(const QString& key, const QVariant& value) {
    store_->setValue(key, value);
}

void Defaults::remove(const QString& key) {
    store_->remove(key);
}

void Defaults::sync() {
    store_->sync();
}

} // namespace orvanta
