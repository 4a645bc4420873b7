#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class PreferenceStore;

// What each key of a keyboard or a bump bar does on the board. Kept in the
// preference file, one list of key names per action
// ("kds.keys.bump": ["Return", "Enter", "Space"]), so an installer can match
// whatever keys a given bump bar types. Key names are Qt's portable names
// ("Return", "Esc", "Backspace", "F5", "Ctrl+Z", "A", "1"); keypad keys count
// as their plain twins.
class KdsKeyMap {
public:
    static inline const QString kPrefix = QStringLiteral("kds.keys.");

    // Every action, in the order the README lists them.
    static const QStringList &actions();
    static KdsKeyMap defaults();
    // The defaults, with each action the file names taken from the file. A
    // key the file gives to one action leaves every other action; an entry
    // that is not a list of known key names is ignored and logged.
    static KdsKeyMap fromStore(const PreferenceStore &store);

    // The action of a key press, or "" when the key has none. A key held
    // down repeats only the cursor moves: every other action is one press,
    // one action (a held Enter would otherwise bump a ticket twenty times).
    QString actionFor(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false) const;
    // Whether an action is run again while its key is held down.
    static bool repeats(const QString &action);
    QStringList keyNames(const QString &action) const;

    // Key names to keys; nothing when one name is not a single known key.
    static std::optional<QList<QKeyCombination>> parse(const QStringList &names);

private:
    QHash<QString, QList<QKeyCombination>> m_keys;
};
