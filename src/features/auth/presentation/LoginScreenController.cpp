/*
 * Collects a PIN and checks it as soon as the last digit arrives. Screen calls and hardware keys,
 * caught by an application-wide event filter, end in the same editing methods, which do nothing
 * while a request runs. A refusal clears the PIN and shows a message, while an ambiguous PIN is
 * kept and the staff list is loaded, so that picking a person repeats the check with an id. A
 * successful check invalidates the sign-in state. The busy flags, the PIN, the message and the
 * optional candidate list together decide what the screen shows.
 */
#include "LoginScreenController.h"

#include "core/async/Futures.h"
#include "core/providers/AppContainer.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/ConnectionConfig.h"
#include "features/auth/data/AuthRepository.h"
#include "features/auth/data/EmployeeRepository.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {
const QString kAmbiguousHelp = QStringLiteral("entry_pin_ambiguous_help");
}

LoginScreenController::LoginScreenController(QObject *parent) : EntryController(parent)
{
    // The message is kept as a key and translated when read, so a language change only has to
    // announce it again.
    connect(this, &EntryController::textsChanged, this, &LoginScreenController::messageChanged);
}

LoginScreenController::~LoginScreenController()
{
    setKeyboardActive(false);
}

QVariantList LoginScreenController::candidateItems() const
{
    QVariantList items;
    if (!m_candidates)
        return items;
    for (const KdsEmployeeDto &e : *m_candidates)
        items.append(QVariantMap{{QStringLiteral("id"), e.id},
                                 {QStringLiteral("name"), e.name},
                                 {QStringLiteral("initial"), initialOf(e.name)}});
    return items;
}

QString LoginScreenController::initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A surrogate pair is one character to the cook.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

void LoginScreenController::setKeyboardActive(bool active)
{
    // An unchanged value stops here, so the signal is sent only for a real change.
    if (active == m_keyboardActive)
        return;
    m_keyboardActive = active;
    if (qGuiApp) {
        if (active)
            qGuiApp->installEventFilter(this);
        else
            qGuiApp->removeEventFilter(this);
    }
    Q_EMIT keyboardActiveChanged();
}

bool LoginScreenController::eventFilter(QObject *watched, QEvent *event)
{
    // Keys reach the window first and its items afterwards: take them once, at the window.
    if (event->type() == QEvent::KeyPress && qobject_cast<QWindow *>(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A key that is not handled, such as one pressed while busy, carries on to the window's
        // items.
        if (handleKey(key->key(), key->text()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void LoginScreenController::setMessage(std::optional<EntryMessage> message)
{
    if (message == m_message)
        return;
    m_message = std::move(message);
    Q_EMIT messageChanged();
}

bool LoginScreenController::handleKey(int key, const QString &text)
{
    if (busy())
        return false;
    if (key == Qt::Key_Backspace) {
        backspace();
        return true;
    }
    if (key == Qt::Key_Escape) {
        clear();
        return true;
    }
    // The typed text is compared, not the key code, so digits from the main row and from the
    // numeric pad both count.
    if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')) {
        addDigit(text);
        return true;
    }
    return false;
}

void LoginScreenController::addDigit(const QString &digit)
{
    if (m_pin.size() >= kPinLength || busy())
        return;
    // isDigit also accepts digits of other scripts, such as U+0660; the bound at '9' leaves only 0
    // to 9.
    if (digit.size() != 1 || !digit.at(0).isDigit() || digit.at(0).unicode() > '9')
        return;
    m_pin.append(digit);
    setMessage(std::nullopt);
    Q_EMIT stateChanged();
    if (m_pin.size() == kPinLength)
        verify(std::nullopt);
}

void LoginScreenController::backspace()
{
    if (busy() || m_pin.isEmpty())
        return;
    m_pin.chop(1);
    setMessage(std::nullopt);
    Q_EMIT stateChanged();
}

void LoginScreenController::clear()
{
    if (busy())
        return;
    m_pin.clear();
    setMessage(std::nullopt);
    // Dropping the list also ends picker mode, which is simply whether m_candidates holds a value.
    m_candidates.reset();
    Q_EMIT stateChanged();
}

void LoginScreenController::pickCandidate(int index)
{
    if (busy() || !m_candidates || index < 0 || index >= m_candidates->size())
        return;
    // m_pin still holds the ambiguous PIN, because loadCandidates clears it only when the list
    // fails to load.
    verify(m_candidates->at(index).id);
}

void LoginScreenController::verify(const std::optional<QString> &employeeId)
{
    m_verifying = true;
    setMessage(std::nullopt);
    Q_EMIT stateChanged();
    QFuture<KdsEmployeeDto> check;
    try {
        if (!container())
            throw StateError(QStringLiteral("no application container"));
        check = container()->read(authRepositoryProvider)->verifyPin(m_pin, employeeId);
    } catch (...) {
        // A failure before any request exists becomes a failed future, so it takes the same route
        // through the handler below as a failed request.
        Completer<KdsEmployeeDto> failed;
        failed.fail(std::current_exception());
        check = failed.future();
    }
    whenDone(check, this, [this](QFuture<KdsEmployeeDto> finished) {
        // The flag and the PIN are reset before either signal goes out, so listeners see the
        // keypad empty and ready again.
        auto refuse = [this](EntryMessage message) {
            m_verifying = false;
            m_pin.clear();
            setMessage(std::move(message));
            Q_EMIT stateChanged();
        };
        try {
            (void)finished.result();
        } catch (const AuthFailure &failure) {
            // Several people share this PIN. It is not cleared, since the check has to be repeated
            // with the chosen person's id.
            if (failure.code() == QStringLiteral("pin_ambiguous") || failure.statusCode() == 409) {
                loadCandidates();
                return;
            }
            // 401 means a wrong PIN and gets a translated text; other refusals show the server's
            // own words, which do not change with the language.
            if (failure.statusCode() == 401)
                refuse(EntryMessage::text(QStringLiteral("entry_pin_wrong")));
            else
                refuse(EntryMessage::verbatim(failure.message()));
            return;
        } catch (...) {
            refuse(EntryMessage::unexpected(entryErrorText(std::current_exception())));
            return;
        }
        // Signed in: the gate replaces this screen, which keeps its busy look meanwhile.
        if (AppContainer *c = container())
            c->invalidate(authStateProvider);
    });
}

void LoginScreenController::loadCandidates()
{
    // Both flags change before any signal, so busy never reads false between the check and the
    // loading of the list.
    m_verifying = false;
    m_loading = true;
    setMessage(std::nullopt);
    Q_EMIT stateChanged();
    QFuture<QList<KdsEmployeeDto>> list;
    try {
        if (!container())
            throw StateError(QStringLiteral("no application container"));
        list = container()->read(employeeRepositoryProvider)->listKitchen();
    } catch (...) {
        Completer<QList<KdsEmployeeDto>> failed;
        failed.fail(std::current_exception());
        list = failed.future();
    }
    whenDone(list, this, [this](QFuture<QList<KdsEmployeeDto>> finished) {
        m_loading = false;
        try {
            m_candidates = finished.result();
        } catch (...) {
            // Without a list there is nobody to pick, so the screen returns to an empty keypad
            // with the help text.
            m_pin.clear();
            m_candidates.reset();
            setMessage(EntryMessage::text(kAmbiguousHelp));
            Q_EMIT stateChanged();
            return;
        }
        // An empty list still counts as picker mode; the help text is then all there is to show.
        if (m_candidates->isEmpty())
            setMessage(EntryMessage::text(kAmbiguousHelp));
        else
            setMessage(std::nullopt);
        Q_EMIT stateChanged();
    });
}

void LoginScreenController::changeServer()
{
    if (!container())
        return;
    QFuture<void> reset;
    try {
        reset = container()->read(connectionConfigProvider)->reset();
    } catch (...) {
        setMessage(EntryMessage::unexpected(entryErrorText(std::current_exception())));
        return;
    }
    whenDone(reset, this, [this](QFuture<void> finished) {
        try {
            // For a future without a result, waiting is what rethrows a failure of the reset.
            finished.waitForFinished();
        } catch (...) {
            setMessage(EntryMessage::unexpected(entryErrorText(std::current_exception())));
            return;
        }
        // Only a finished reset gets here. The container is asked for again because it may have
        // been destroyed in the meantime.
        if (AppContainer *c = container())
            c->invalidate(connectionConfigProvider);
    });
}
