// Temporary pass-through rules, each removed when its real rule lands.
#include "engine/names.h"
#include "engine/plamo.h"
#include "engine/plamo_glossary.h"
#include "engine/plamo_hints.h"
#include "engine/plamo_ko.h"
#include "engine/plamo_ko_input.h"
#include "engine/plamo_quick.h"

namespace sorv {

// --- glossary, hint and norm tables, loaders, quick answers, names ---
PlamoGlossary PlamoGlossary::parse(const QString &) { return {}; }
QList<TermHint> PlamoGlossary::hits(const QString &) const { return {}; }
QList<TermHint> PlamoGlossary::forPrompt(const QString &) const { return {}; }
std::optional<QString> PlamoGlossary::exact(const QString &) const { return std::nullopt; }
QString namesTsv(const QList<NameEntry> &, const QString &) { return {}; }
PlamoHints PlamoHints::parse(const QString &, bool, bool) { return {}; }
QList<TermHint> PlamoHints::forPrompt(const QString &) const { return {}; }
PlamoNorm PlamoNorm::parse(const QString &, bool) { return {}; }
QString PlamoNorm::apply(const QString &text) const { return text; }
QHash<QString, PlamoHints> plamoHints;
QHash<QString, PlamoHints> plamoHintsKo;
QHash<QString, PlamoNorm> plamoNorm;
QCoro::Task<GlossaryPtr> PlamoEngine::_glossary(QString) { co_return std::make_shared<PlamoGlossary>(); }
QCoro::Task<> PlamoEngine::_loadHints(QString) { co_return; }
QCoro::Task<> PlamoEngine::_loadHintsKo(QString) { co_return; }
QCoro::Task<> PlamoEngine::_loadNorm(QString) { co_return; }
std::optional<QString> plamoQuickKo(const QString &, const PlamoGlossary &) { return std::nullopt; }
std::optional<QString> plamoQuickJa(const QString &, const PlamoGlossary &) { return std::nullopt; }
QString _emo(const QString &text) { return text; }
QString plamoPostEn(const QString &output) { return output; }
QString plamoPostOther(const QString &output, const QString &) { return output; }
QString plamoSrLatin(const QString &text) { return text; }
QString plamoGreetingJa(const QString &, const QString &output, const QDateTime &) { return output; }
QList<NameEntry> nameEntries(const QString &, const QString &) { return {}; }
// --- end of glossary, hint and norm tables, loaders, quick answers, names ---

// --- Korean input rules: normalisation, phrases, slang ---
QCoro::Task<> PlamoEngine::_loadSlang() { co_return; }
QString plamoNormKo(const QString &text) { return text; }
QList<std::pair<QString, QString>> plamoParsePhrase(const QString &) { return {}; }
QString plamoPhraseKo(const QString &text) { return text; }
QString plamoSlangKo(const QString &text) { return text; }
// --- end of Korean input rules ---

// --- Korean output repair ---
QString plamoPostKo(const QString &output, const QString &, const PlamoGlossary &) { return output; }
QString plamoPostKoChat(const QString &output) { return output; }
QString plamoToHaeche(const QString &text, bool) { return text; }
QString plamoKanaToHangul(const QString &kana) { return kana; }
// --- end of Korean output repair ---

} // namespace sorv
