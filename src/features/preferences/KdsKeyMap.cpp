/*
 * Builds a table from action names to key combinations and looks up the action of a key press in
 * it. Default and stored names go through the same parse(), and both parsed and pressed keys pass
 * normalised(), so they can be compared directly. fromStore() starts from the defaults, settles
 * conflicts between stored actions, and then lays the stored keys over the table. The order of
 * actions() decides who wins a conflict.
 */
#include "KdsKeyMap.h"

#include "core/logging/Log.h"
#include "core/storage/PreferenceStore.h"

#include <QKeySequence>

#include <optional>

namespace {

// Qt reports a keypad 5 as the 5 key plus KeypadModifier. Left in, that bit would keep it from
// matching the combination parsed from "5".
constexpr Qt::KeyboardModifiers kIgnored = Qt::KeypadModifier | Qt::GroupSwitchModifier;

QKeyCombination normalised(QKeyCombination combination)
{
    return QKeyCombination(combination.keyboardModifiers() & ~kIgnored, combination.key());
}

} // namespace

const QStringList &KdsKeyMap::actions()
{
    static const QStringList list = [] {
        QStringList names{QStringLiteral("up"),   QStringLiteral("down"), QStringLiteral("left"),
                          QStringLiteral("right"), QStringLiteral("bump"), QStringLiteral("menu"),
                          QStringLiteral("undo"), QStringLiteral("home"), QStringLiteral("close"),
                          QStringLiteral("allDay")};
        for (int n = 1; n <= 9; ++n)
            names << QStringLiteral("ticket%1").arg(n);
        return names;
    }();
    return list;
}

KdsKeyMap KdsKeyMap::defaults()
{
    // Only the names are kept between calls; the table is parsed anew each time. Return and Enter
    // are separate keys in Qt, the main one and the keypad one, so bump lists both.
    static const QHash<QString, QStringList> names = [] {
        QHash<QString, QStringList> map{
            {QStringLiteral("up"), {QStringLiteral("Up")}},
            {QStringLiteral("down"), {QStringLiteral("Down")}},
            {QStringLiteral("left"), {QStringLiteral("Left")}},
            {QStringLiteral("right"), {QStringLiteral("Right")}},
            {QStringLiteral("bump"), {QStringLiteral("Return"), QStringLiteral("Enter"), QStringLiteral("Space")}},
            {QStringLiteral("menu"), {QStringLiteral("M"), QStringLiteral("Menu")}},
            {QStringLiteral("undo"), {QStringLiteral("Backspace")}},
            {QStringLiteral("home"), {QStringLiteral("Home")}},
            {QStringLiteral("close"), {QStringLiteral("Esc")}},
            {QStringLiteral("allDay"), {QStringLiteral("A")}},
        };
        for (int n = 1; n <= 9; ++n)
            map.insert(QStringLiteral("ticket%1").arg(n), {QString::number(n)});
        return map;
    }();
    KdsKeyMap map;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.m_keys.insert(it.key(), parse(it.value()).value_or(QList<QKeyCombination>()));
    return map;
}

// One bad name rejects the whole list, but an empty list is valid and gives no keys, which lets
// the file leave an action without any.
std::optional<QList<QKeyCombination>> KdsKeyMap::parse(const QStringList &names)
{
    QList<QKeyCombination> keys;
    for (const QString &name : names) {
        const QKeySequence sequence = QKeySequence::fromString(name.trimmed(), QKeySequence::PortableText);
        // The count is tested first because sequence[0] needs an element: blank text has none, and
        // "Ctrl+K, Ctrl+C" has two and is refused.
        if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || sequence[0].key() == 0)
            return std::nullopt;
        keys << normalised(sequence[0]);
    }
    return keys;
}

KdsKeyMap KdsKeyMap::fromStore(const PreferenceStore &store)
{
    KdsKeyMap map = defaults();
    // Holds stored choices only, so a key that is merely another action's default does not count
    // as taken.
    QHash<QString, QList<QKeyCombination>> chosen;
    for (const QString &action : actions()) {
        const QString key = kPrefix + action;
        if (!store.containsKey(key))
            continue;
        const std::optional<QStringList> names = store.getStringList(key);
        const std::optional<QList<QKeyCombination>> keys = names ? parse(*names) : std::nullopt;
        if (!keys) {
            qCWarning(lcStorage).noquote() << key << "is not a list of key names; the default keys stay";
            continue;
        }
        QList<QKeyCombination> own;
        // The earlier action in actions() keeps a disputed key: if menu and undo both list F5,
        // menu gets it and undo goes on with its other keys.
        for (QKeyCombination k : *keys) {
            bool taken = false;
            for (const QList<QKeyCombination> &other : std::as_const(chosen))
                taken = taken || other.contains(k);
            if (taken)
                qCWarning(lcStorage).noquote() << key << "names a key already given to another action; skipped";
            else
                own << k;
        }
        // Stored even when every key was skipped; the action then ends up with no keys, not with
        // its defaults.
        chosen.insert(action, own);
    }
    // Stripping must finish before the chosen lists go in, or it would remove their own keys
    // again. With undo stored as ["M"], menu loses M but keeps Menu, and undo then trades
    // Backspace for M.
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        for (QList<QKeyCombination> &keys : map.m_keys)
            keys.removeIf([&](QKeyCombination k) { return it.value().contains(k); });
    }
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        map.m_keys.insert(it.key(), it.value());
    return map;
}

QString KdsKeyMap::actionFor(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) const
{
    // Other modifiers still count, so Shift+M does not trigger an action bound to plain M.
    const QKeyCombination pressed = normalised(QKeyCombination(modifiers, Qt::Key(key)));
    for (const QString &action : actions()) {
        if (m_keys.value(action).contains(pressed))
            return !autoRepeat || repeats(action) ? action : QString();
    }
    return QString();
}

bool KdsKeyMap::repeats(const QString &action)
{
    return action == QLatin1String("up") || action == QLatin1String("down") || action == QLatin1String("left")
           || action == QLatin1String("right");
}

// Gives the names of the normalised keys, not the text from the file; an unknown action gives an
// empty list.
QStringList KdsKeyMap::keyNames(const QString &action) const
{
    QStringList names;
    for (QKeyCombination k : m_keys.value(action))
        names << QKeySequence(k).toString(QKeySequence::PortableText);
    return names;
}
