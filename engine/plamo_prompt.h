// The model's fixed tagged prompt layout. The tags are special tokens of the model's
// vocabulary, so they must be written exactly as they stand.
#pragma once

#include "engine/plamo_types.h"

#include <QList>
#include <QString>

namespace sorv {

// `source` may be empty (unknown); hints are inserted as they stand, in order.
QString plamoPrompt(const QString &text, const QString &source, const QString &target,
                    const QList<TermHint> &hints);
// The sentence that tells the model the register to write in.
QString plamoContext(const QString &target);

} // namespace sorv
