// Korean input rules: chat normalisation, phrases and slang made plain before prompting.
#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace sorv {

QString plamoNormKo(const QString &text);

QList<std::pair<QString, QString>> plamoParsePhrase(const QString &tsv);
QString plamoPhraseKo(const QString &text);
QString plamoSlangKo(const QString &text);

} // namespace sorv
