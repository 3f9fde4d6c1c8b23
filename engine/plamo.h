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

#include <functional>
#include <memory>
#include <optional>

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
    // How often the library was asked to load a model (diagnostics).
    static inline int _loadCalls = 0;

    // Table state.
    static inline QHash<QString, tk::SharedFuture<GlossaryPtr>> _gl;
    static inline QList<NameEntry> _names;
    static inline QSet<QString> _hintTried, _hintKoTried, _normTried;

    // The inference library's file: two folders above the executable, then the framework.
    static QString libraryPath();
    // Tests point the engine at a library of their own; an empty path restores the default.
    static void setLibraryPath(const QString &path);
    // The model file under the per-user application-support folder.
    static QString _modelFile();

    // Tests: stands in for the library and the model file, so no loading happens. It gets one
    // slice of at most 8 requests (one request on the single-text path) and returns one text
    // per request, or none as a library without output would.
    using TestModel = std::function<std::optional<QStringList>(QList<PlamoRequest>)>;
    static inline TestModel _testModel;

    // Queueing: `body` starts when every earlier job has ended, with success or failure; the
    // caller gets the job's own outcome, the queue only its completion. Defined for no value,
    // QString and QStringList.
    template <typename T>
    static QCoro::Task<T> _queue(std::function<QCoro::Task<T>()> body);

    // A job that reaches the model: the idle timer is stopped when it starts and armed again
    // when it ends, with success or failure. Defined for no value, QString and QStringList.
    template <typename T>
    static QCoro::Task<T> _reachModel(std::function<QCoro::Task<T>()> work);

    static QCoro::Task<> _ensureLoaded();
    static void _scheduleIdle();
    static void _unload();

    // Library calls, made on a background worker (lnt_unload excepted), and the decoding of
    // the library's texts.
    static int _load(const QString &path);
    static std::optional<QString> _generate(const QString &prompt, int budget);
    static std::optional<QStringList> _generateMany(const QList<PlamoRequest> &items);
    static QString _str(const char *p);

    // The two ways the pipeline reaches the model.
    static QCoro::Task<QString> _generateOne(PlamoRequest request);
    static QCoro::Task<QStringList> _generateBatch(QList<PlamoRequest> requests);

    // The translation jobs, and the tables a language pair needs.
    static QCoro::Task<QString> _translateNow(QString text, QString source, QString target);
    static QCoro::Task<QStringList> _translateManyNow(QStringList texts, QString source,
                                                      QString target, bool chat);
    static QCoro::Task<GlossaryPtr> _tablesFor(QString source, QString target);
};

bool _koJa(const QString &a, const QString &b);

} // namespace sorv
