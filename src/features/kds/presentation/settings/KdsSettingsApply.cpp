/*
 * Applies the edits of the settings dialog as a chain of asynchronous steps, and can put earlier
 * values back if that chain fails. store queues the steps and hands them to runInOrder: the
 * station list comes first, the board refresh that depends on it later, and the screen role last.
 * Along the way flags record which of the station list, board settings, appearance and chimes were
 * touched. putBack reads those flags and writes the entry values again for just these, so it is
 * meant to follow store on the same object.
 */
#include "KdsSettingsApply.h"

#include "core/async/RunInOrder.h"
#include "core/logging/Log.h"
#include "core/providers/ReadIfAvailable.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "features/kds/presentation/board/KdsBoardViewController.h"
#include "features/kds/presentation/store/KdsNotifier.h"
#include "features/preferences/window/KdsWindowMode.h"

#include <functional>

namespace {

// A write whose failure is only logged: putting back after a failed Apply
// must not hide the message the cook is about to see.
QFuture<void> loggedWrite(QFuture<void> write, QObject *context, const QString &what)
{
    // The returned future completes on success and on failure alike, so a caller waiting for
    // several of these is not stopped by one that fails.
    Completer<void> done;
    write.then(context, [done, what](QFuture<void> finished) mutable {
        try {
            // The write has already finished here, so this does not block; it is called to rethrow
            // a stored exception into the catch below.
            finished.waitForFinished();
        } catch (...) {
            qCWarning(lcStorage).noquote() << "could not put back the" << what << "after a failed Apply:"
                                           << exceptionMessage(std::current_exception());
        }
        done.complete();
    });
    return done.future();
}

} // namespace

// A store that is not available leaves its member empty, which is why each step tests its own
// before use: some then throw, others skip.
KdsSettingsApply::KdsSettingsApply(KdsBoardViewController &view, Edits edits, std::shared_ptr<KdsWindowMode> window)
    : m_view(&view),
      m_edits(std::move(edits)),
      m_config(readIfAvailable(view.container(), connectionConfigProvider)),
      m_board(readIfAvailable(view.container(), kdsBoardSettingsProvider)),
      m_menu(readIfAvailable(view.container(), menuSettingsProvider)),
      m_sound(readIfAvailable(view.container(), kdsSoundSettingsProvider)),
      m_appearance(readIfAvailable(view.container(), kdsAppearanceSettingsProvider)),
      m_window(std::move(window)),
      m_chimes(readIfAvailable(view.container(), kdsChimeSettingsProvider)),
      m_role(readIfAvailable(view.container(), kdsScreenRoleProvider))
{
}

std::shared_ptr<KdsSettingsApply> KdsSettingsApply::create(KdsBoardViewController &view, Edits edits,
                                                           std::shared_ptr<KdsWindowMode> window)
{
    // The object must be owned by a shared_ptr from the start, because store calls
    // shared_from_this.
    return std::shared_ptr<KdsSettingsApply>(new KdsSettingsApply(view, std::move(edits), std::move(window)));
}

QFuture<void> KdsSettingsApply::store()
{
    // Each step captures this pointer, so the object outlives its caller's handle for as long as
    // the steps are held.
    const std::shared_ptr<KdsSettingsApply> self = shared_from_this();
    QList<std::function<QFuture<void>()>> steps;
    if (m_edits.stationsChanged)
        steps.append([self] {
            if (!self->m_config)
                throw StateError(QStringLiteral("no stored connection"));
            // Flagged before the write begins, so putBack also restores the list when the write
            // itself fails.
            self->m_groupsTouched = true;
            return self->m_config->saveGroups(self->m_edits.groups);
        });
    steps.append([self] {
        if (!self->m_board)
            throw StateError(QStringLiteral("no board settings"));
        // Unlike sound, appearance and chimes, the draft is written without comparing it to the
        // current settings, so this flag is set whenever the step gets as far as the write.
        self->m_boardTouched = true;
        return self->m_board->update(self->m_edits.draft);
    });
    steps.append([self] {
        // Published at once; its write is not waited for.
        if (self->m_menu)
            self->m_menu->update(self->m_edits.look);
        return readyFuture();
    });
    steps.append([self] {
        // Published at once; its write is not waited for.
        if (self->m_sound && !(self->m_sound->settings() == self->m_edits.sound))
            self->m_sound->update(self->m_edits.sound);
        return readyFuture();
    });
    steps.append([self] {
        // Published at once; its write is not waited for.
        if (self->m_appearance && !(self->m_appearance->settings() == self->m_edits.appearance)) {
            // Set only for a real difference, so putBack leaves an unchanged appearance alone.
            self->m_appearanceTouched = true;
            self->m_appearance->update(self->m_edits.appearance);
        }
        return readyFuture();
    });
    steps.append([self] { return self->m_window ? self->m_window->persist() : readyFuture(); });
    steps.append([self] {
        // Equal chimes skip both the write and the flag, so there is nothing to put back for them.
        if (!self->m_chimes || self->m_chimes->settings() == self->m_edits.chimes)
            return readyFuture();
        self->m_chimesTouched = true;
        return self->m_chimes->update(self->m_edits.chimes);
    });
    if (m_edits.stationsChanged)
        steps.append([self] {
            // A visible refresh, so the board loads the new stations before the dialog goes.
            KdsNotifier *store = self->m_view ? self->m_view->notifier() : nullptr;
            // Must come after the step that saves the groups. With the view or its store gone
            // there is nothing to reload, and the chain goes on.
            return store ? store->refresh(false) : readyFuture();
        });
    // Last: the role publishes only once stored, and nothing may follow it on
    // a screen it has replaced.
    steps.append([self] {
        if (!self->m_role)
            throw StateError(QStringLiteral("no screen role"));
        // No flag is kept for the role: as the last step, it has no later step whose failure would
        // call for undoing it.
        return self->m_role->update(self->m_edits.role);
    });
    return runInOrder(m_view, steps);
}

QFuture<void> KdsSettingsApply::putBack()
{
    // The stores are looked up again through the view's container instead of using the members
    // read at construction.
    AppContainer *container = m_view ? m_view->container() : nullptr;
    QList<QFuture<void>> writes;
    if (m_groupsTouched)
        if (const auto config = readIfAvailable(container, connectionConfigProvider))
            writes.append(loggedWrite(config->saveGroups(m_edits.saved), m_view, QStringLiteral("station list")));
    if (m_boardTouched)
        if (const auto board = readIfAvailable(container, kdsBoardSettingsProvider))
            writes.append(loggedWrite(board->update(m_edits.entryBoard), m_view, QStringLiteral("board settings")));
    if (m_appearanceTouched)
        if (const auto appearance = readIfAvailable(container, kdsAppearanceSettingsProvider))
            appearance->update(m_edits.entryAppearance);
    if (m_chimesTouched)
        if (const auto chimes = readIfAvailable(container, kdsChimeSettingsProvider))
            writes.append(loggedWrite(chimes->update(m_edits.entryChimes), m_view, QStringLiteral("chimes")));
    QList<std::function<QFuture<void>()>> waits;
    // The writes are already under way by now; these steps only hand back their futures, so
    // running them in order means waiting for all of them, not starting them one by one.
    for (const QFuture<void> &write : writes)
        waits.append([write] { return write; });
    return runInOrder(m_view, waits);
}
