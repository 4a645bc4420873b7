#pragma once

#include "core/l10n/AppLocalizations.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

#include <exception>
#include <optional>

class AppContainer;

// A message an entry screen shows: a text key with its fill-ins (looked up
// again when the language changes), or a text of the server's own.
struct EntryMessage {
    QString key;
    TrArgs args;
    QString raw;

    static EntryMessage text(const QString &key, const TrArgs &args = {}) { return {key, args, {}}; }
    static EntryMessage verbatim(const QString &raw) { return {{}, {}, raw}; }
    // "entry_err_unexpected" with the failure's text.
    static EntryMessage unexpected(const QString &error);
    QString display() const { return key.isEmpty() ? raw : AppLocalizations::tr(key, args); }
    bool operator==(const EntryMessage &) const = default;
};

// The text of any failure, for "Unexpected error: {error}".
QString entryErrorText(std::exception_ptr error);

// Shared life of the entry screens' controllers: the container they work on
// (the engine's, or one given by a test), the first step queued behind the
// screen's creation, and texts redrawn when the language changes.
class EntryController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
public:
    explicit EntryController(QObject *parent = nullptr);

    // For tests: work on this container and queue the first step now.
    void attach(AppContainer *container);
    AppContainer *container() const { return m_container; }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    // The language changed: every text property re-reads.
    void textsChanged();

protected:
    // The first step, run once in a task queued behind creation.
    virtual void start() {}

private:
    void bind(AppContainer *container);

    QPointer<AppContainer> m_container;
    bool m_started = false;
};
