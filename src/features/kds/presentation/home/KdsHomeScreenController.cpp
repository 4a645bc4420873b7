/*
 * Supplies the home dashboard with board counters, the cook's name and the shift start, and
 * carries out sign-out. onBoardChanged() attaches the counters to the current container; until
 * then they read zero. Sign-out clears the stored session first and then invalidates the
 * authentication state, whether or not the clearing worked.
 */
#include "KdsHomeScreenController.h"

#include "core/async/Futures.h"
#include "core/l10n/AppLocalizations.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/SessionStorage.h"
#include "features/kds/presentation/store/KdsDerivedViews.h"

KdsHomeScreenController::KdsHomeScreenController(QObject *parent)
    : KdsBoardViewController(parent), m_counts(this, kdsHomeCountsProvider, [this](KdsDerivedBase &counts) {
          connect(&counts, &KdsDerivedBase::changed, this, &KdsHomeScreenController::countsChanged);
      })
{
}

KdsHomeScreenController::~KdsHomeScreenController() = default;

void KdsHomeScreenController::onBoardChanged()
{
    // Called on binding and whenever the store was rebuilt: the counters
    // follow the store of the moment; with no server stored they read zero.
    if (!container())
        return;
    // Read once and kept, so a rebuilt store does not move the shift start. After a failed read
    // the value stays unset and the next board change tries again.
    if (!m_startedAt) {
        try {
            m_startedAt = *container()->read(kdsSessionStartedAtProvider);
        } catch (const KdsException &) {
        }
    }
    if (!m_counts.follow(container()))
        return;
    // The name and the start time also depend on the container, so their texts are announced along
    // with the counters.
    Q_EMIT countsChanged();
    Q_EMIT textsChanged();
}

int KdsHomeScreenController::newCount() const
{
    return m_counts ? m_counts->value().newCount : 0;
}

int KdsHomeScreenController::cookingCount() const
{
    return m_counts ? m_counts->value().cookingCount : 0;
}

int KdsHomeScreenController::readyCount() const
{
    return m_counts ? m_counts->value().readyCount : 0;
}

int KdsHomeScreenController::dishCount() const
{
    return m_counts ? m_counts->value().dishCount : 0;
}

int KdsHomeScreenController::totalCount() const
{
    return m_counts ? m_counts->value().totalCount : 0;
}

QString KdsHomeScreenController::cookName() const
{
    QString stored;
    if (container()) {
        try {
            stored = container()->read(sessionStorageProvider)->userName().value_or(QString());
        } catch (...) {
        }
    }
    // A name made only of spaces becomes empty here and gives way to the application title.
    stored = stored.trimmed();
    return stored.isEmpty() ? AppLocalizations::tr(QStringLiteral("app_title")) : stored;
}

QString KdsHomeScreenController::shiftTime(const QDateTime &at)
{
    return at.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString KdsHomeScreenController::sinceText() const
{
    // Until the session start is known, the current time stands in for it.
    const QDateTime at = m_startedAt.value_or(QDateTime::currentDateTime());
    return AppLocalizations::tr(QStringLiteral("kds_home_since"), {{QStringLiteral("time"), shiftTime(at)}});
}

void KdsHomeScreenController::signOut()
{
    if (!container() || m_signingOut)
        return;
    // Set before the asynchronous clearing starts, so a second tap returns early until finish()
    // resets it.
    m_signingOut = true;
    Q_EMIT signingOutChanged();
    // A guarded pointer, because the container may be destroyed before the clearing ends; finish()
    // then skips the invalidation.
    QPointer<AppContainer> owner = container();
    auto finish = [this, owner] {
        m_signingOut = false;
        Q_EMIT signingOutChanged();
        // The stored sign-in is gone from memory even when the write failed:
        // the gate must follow it either way.
        if (owner)
            owner->invalidate(authStateProvider);
    };
    QFuture<void> cleared;
    try {
        cleared = container()->read(sessionStorageProvider)->clear();
    } catch (...) {
        // When reading or clearing throws there is no future to wait for, so the same ending runs
        // at once.
        finish();
        return;
    }
    whenDone(cleared, this, [finish](QFuture<void>) { finish(); });
}
