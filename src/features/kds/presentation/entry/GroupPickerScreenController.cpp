/*
 * Loads the groups as JSON objects, lets several of them be ticked, and saves the ticked ids to
 * the connection config. load(), confirm() and signOut() share one shape: a throw while starting
 * the call becomes a failed future, so a single whenDone handler deals with both kinds of failure.
 * After a successful save or sign-out the matching provider is invalidated. All three report
 * through m_error.
 */
#include "GroupPickerScreenController.h"

#include "core/async/Futures.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/SessionStorage.h"
#include "features/kds/data/KdsApiFailure.h"
#include "features/kds/data/KdsRepository.h"
#include "features/kds/domain/rules/KdsStationColors.h"

GroupPickerScreenController::GroupPickerScreenController(QObject *parent) : EntryController(parent)
{
    // Texts built from the current language are read again when it changes.
    connect(this, &EntryController::textsChanged, this, &GroupPickerScreenController::stateChanged);
}

QString GroupPickerScreenController::textOf(const QJsonObject &group, const QString &key)
{
    // A missing or non-string value reads as empty, so a group whose id is the number 7 counts as
    // having no id.
    const QJsonValue value = group.value(key);
    return value.isString() ? value.toString() : QString();
}

QColor GroupPickerScreenController::dotColor(const QJsonObject &group)
{
    return QColor::fromRgba(kdsPickerStationDotColor(textOf(group, QStringLiteral("color"))));
}

QVariantList GroupPickerScreenController::groupItems() const
{
    QVariantList items;
    // Groups without an id are listed too, only not selectable, so that a row's index is also its
    // index in m_groups, which toggle() relies on.
    for (const QJsonObject &group : m_groups) {
        const QString id = textOf(group, QStringLiteral("id"));
        const QJsonValue name = group.value(QStringLiteral("name"));
        items.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("label"), name.isString() ? name.toString() : id},
            {QStringLiteral("color"), dotColor(group)},
            {QStringLiteral("selectable"), !id.isEmpty()},
        });
    }
    return items;
}

QString GroupPickerScreenController::body() const
{
    if (m_loading)
        return QStringLiteral("loading");
    // An error takes over the body only when there is nothing to list. After a failed reload the
    // groups from the earlier load are still there, so this gives "list".
    if (m_error && m_groups.isEmpty())
        return QStringLiteral("error");
    if (m_groups.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

void GroupPickerScreenController::load()
{
    m_loading = true;
    m_error.reset();
    Q_EMIT stateChanged();
    QFuture<QList<QJsonObject>> list;
    try {
        if (!container())
            throw StateError(QStringLiteral("no application container"));
        list = container()->read(kdsRepositoryProvider)->listGroups();
    } catch (...) {
        Completer<QList<QJsonObject>> failed;
        failed.fail(std::current_exception());
        list = failed.future();
    }
    whenDone(list, this, [this](QFuture<QList<QJsonObject>> finished) {
        m_loading = false;
        try {
            m_groups = finished.result();
        } catch (const KdsApiFailure &failure) {
            m_error = EntryMessage::verbatim(failure.message());
        } catch (...) {
            m_error = EntryMessage::unexpected(entryErrorText(std::current_exception()));
        }
        Q_EMIT stateChanged();
    });
}

void GroupPickerScreenController::toggle(int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    const QString id = textOf(m_groups.at(index), QStringLiteral("id"));
    if (id.isEmpty())
        return;
    // Selection is kept by id, not by row, so a reload in another order does not shift it. Ids
    // stay in the order they were ticked: a, b, then a again leaves b, and a once more gives b, a.
    if (!m_selected.removeOne(id))
        m_selected.append(id);
    Q_EMIT selectionChanged();
}

void GroupPickerScreenController::confirm()
{
    if (m_selected.isEmpty() || m_saving)
        return;
    m_saving = true;
    Q_EMIT stateChanged();
    Q_EMIT selectionChanged();
    QFuture<void> saved;
    try {
        if (!container())
            throw StateError(QStringLiteral("no application container"));
        saved = container()->read(connectionConfigProvider)->saveGroups(m_selected);
    } catch (...) {
        Completer<void> failed;
        failed.fail(std::current_exception());
        saved = failed.future();
    }
    whenDone(saved, this, [this](QFuture<void> finished) {
        try {
            // There is no value to fetch here; waiting on the finished future is what rethrows a
            // failed save.
            finished.waitForFinished();
        } catch (...) {
            // m_saving is released only on failure. After a successful save it stays set, so
            // confirm() and signOut() keep returning early.
            m_saving = false;
            m_error = EntryMessage::unexpected(entryErrorText(std::current_exception()));
            Q_EMIT stateChanged();
            Q_EMIT selectionChanged();
            return;
        }
        // A save error stays until the next load or a successful save.
        m_error.reset();
        // Invalidating the config can lead listeners to replace this screen and destroy the
        // controller, so the pointer is checked before the signal is sent.
        QPointer<GroupPickerScreenController> self(this);
        if (AppContainer *c = container())
            c->invalidate(connectionConfigProvider);
        if (self)
            Q_EMIT stateChanged();
    });
}

void GroupPickerScreenController::signOut()
{
    if (m_saving || !container())
        return;
    QFuture<void> cleared;
    try {
        cleared = container()->read(sessionStorageProvider)->clear();
    } catch (...) {
        Completer<void> failed;
        failed.fail(std::current_exception());
        cleared = failed.future();
    }
    whenDone(cleared, this, [this](QFuture<void> finished) {
        try {
            finished.waitForFinished();
        } catch (...) {
            m_error = EntryMessage::unexpected(entryErrorText(std::current_exception()));
            Q_EMIT stateChanged();
            return;
        }
        // The auth state is invalidated only once the session is cleared; if clearing fails, it is
        // left as it was and the error is shown.
        if (AppContainer *c = container())
            c->invalidate(authStateProvider);
    });
}
