// The engine service: one serial job queue for all model work, the binding to the inference
// library, idle unloading, and the per-language tables the translation jobs need.
#pragma once

#include "engine/plamo_types.h"
#include "toolkit/future.h"
#include "toolkit/scheduler.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace sorv {

class PlamoGlossary;
using GlossaryPtr = std::shared_ptr<const PlamoGlossary>;

// Everything here lives on the UI thread; workers get plain values only.
class PlamoEngine {
public:
    PlamoEngine() = delete;

    static QCoro::Task<> warmUp();
    static void keepLoaded(bool keep);
    static void setNames(QList<NameEntry> names);

    static QCoro::Task<QString> translate(QString text, QString source, QString target);
    static QCoro::Task<QStringList> translateMany(QStringList texts, QString source, QString target,
                                                  bool chat = true);

    // Tables, loaded on first need by the translation jobs.
    static QCoro::Task<GlossaryPtr> _glossary(QString source);
    static QCoro::Task<> _loadHints(QString source);
    static QCoro::Task<> _loadHintsKo(QString target);
    static QCoro::Task<> _loadNorm(QString source);
    static QCoro::Task<> _loadSlang();

    // Queue state and model binding.
    static inline tk::SharedFuture<void> _tail;
    static inline bool _loaded = false;
    static inline tk::Timer _idle;
    static inline bool _keep = false;

    // Table state.
    static inline QHash<QString, tk::SharedFuture<GlossaryPtr>> _gl;
    static inline QList<NameEntry> _names;
    static inline QSet<QString> _hintTried, _hintKoTried, _normTried;
};

} // namespace sorv
