// Read-only data files shipped with the application, loaded as UTF-8 text by key
// ("assets/plamo/glossary.tsv"). The root is the bundle's Resources folder unless a test sets one.
#pragma once

#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace tk {

// A missing or unreadable asset.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Assets {
public:
    // Folder that holds "assets/..."; default: two folders above the executable + "/Resources".
    static QString root();
    static void setRoot(const QString &folder); // empty restores the default
    // Throws AssetError. Decodes UTF-8 (malformed bytes become U+FFFD); a leading BOM is kept.
    static QString loadString(const QString &key);
    // The same, read on a background worker.
    static QCoro::Task<QString> load(QString key);
};

} // namespace tk
