// Per-language hint tables (term -> suggested rendering) and normalisation tables.
#pragma once

#include "engine/plamo_types.h"
#include "toolkit/pattern.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace sorv {

class PlamoHints {
public:
    // Throws tk::PatternError for a term that cannot be made into a pattern.
    static PlamoHints parse(const QString &tsv, bool spaced, bool korean = false);
    QList<TermHint> forPrompt(const QString &text) const;

    QList<std::pair<tk::Pattern, QString>> entries;
};

class PlamoNorm {
public:
    static PlamoNorm parse(const QString &tsv, bool spaced);
    QString apply(const QString &text) const;

    QHash<QString, QString> map; // keys lower-cased
    bool spaced = true;
    std::optional<tk::Pattern> pattern;
};

// The lines of a shipped table: one leading byte-order mark dropped, split at LF, and one
// trailing CR dropped per line, so a file saved with CRLF reads like its LF form.
QStringList plamoTableLines(const QString &tsv);

// Hint tables by source language (target Korean), by target language (source Korean), and
// normalisation tables by source language; filled by PlamoEngine's loaders.
extern QHash<QString, PlamoHints> plamoHints;
extern QHash<QString, PlamoHints> plamoHintsKo;
extern QHash<QString, PlamoNorm> plamoNorm;

} // namespace sorv
