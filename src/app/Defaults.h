// The per-user defaults: a QSettings store under fixed keys, with launch arguments "-KEY value" that
// override a key for the run without being stored.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace orvanta {

class Defaults {
public:
    // The user's store in the platform's usual place (on Linux ~/.config/Orvanta/Orvanta.conf).
    // `arguments` is the whole command line, program name first.
    explicit Defaults(const QStringList& arguments);
    // A store in the given INI file: tests and tools.
    Defaults(const QString& file, const QStringList& arguments);
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // The launch argument's text when one names the key, else the stored value; invalid when neither.
    QVariant value(const QString& key) const;
    // The value's bytes (an argument's text as UTF-8); none when absent.
    std::optional<QByteArray> bytes(const QString& key) const;
    // The value as text; none when absent.
    std::optional<QString> text(const QString& key) const;
    // True for a stored true, and for the texts "YES" and "true" (any case) or a non-zero integer.
    bool flag(const QString& key) const;
    // The value read as a floating-point number; one that is not a number reads as 0. None when absent.
    std::optional<double> number(const QString& key) const;

    // Stores the value. A launch argument for the key still wins for the rest of the run.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes pending changes to disk.
    void sync();

    // "-KEY value" pairs of a command line, later pairs winning.
    static QHash<QString, QString> launchArguments(const QStringList& arguments);

private:
    std::unique_ptr<QSettings> store_;
    QHash<QString, QString> arguments_;
};

} // namespace orvanta
