// The table of languages the engine translates between, and detection of a text's script.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace sorv {

// One language: its code, its name in itself, in Korean, Japanese and English, and its script.
struct Lang {
    QString code;
    QString native;
    QString ko;
    QString ja;
    QString en;
    QString script;
};

// The row of a code, or null when the code is not in the table.
const Lang *langByCode(const QString &code);
// Every code, in table order (that of the language picker).
const QStringList &langCodes();

// The dominant script of a text ("hang", "jpan", "hani", "latn", ...), or none when the text
// holds no letter of a known script. Any kana at all makes it "jpan".
std::optional<QString> scriptOfText(const QString &text);
// Whether the text is written in the language's script; "jpan" languages also take "hani".
bool writtenIn(const QString &text, const QString &code);

} // namespace sorv
