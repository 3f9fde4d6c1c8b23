// The per-user preferences store (QSettings in INI format). Tests point it at a file of their own.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace tk {

class Preferences {
public:
    // The app's store; its file is the one given to setLocation, or the platform's default.
    static Preferences &instance();
    // Points the app's store at an INI file (tests); an empty path restores the default.
    static void setLocation(const QString &iniPath);

    explicit Preferences(const QString &iniPath);
    ~Preferences();

    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);
    void setBool(const QString &key, bool value);
    void remove(const QString &key);
    bool contains(const QString &key) const;

private:
    std::unique_ptr<QSettings> s_;
};

} // namespace tk
