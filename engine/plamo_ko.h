// Korean output repair: register, endings, spelling, irregular forms and kana leftovers.
#pragma once

#include <QString>

namespace sorv {

class PlamoGlossary;

// `input` is the Japanese source as sent; only the glossary's titlesEge is read.
QString plamoPostKo(const QString &output, const QString &input, const PlamoGlossary &glossary);
QString plamoPostKoChat(const QString &output);
QString plamoToHaeche(const QString &text, bool keepPresent = false);
QString plamoKanaToHangul(const QString &kana);

} // namespace sorv
