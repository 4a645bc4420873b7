// The key map: what each key of a keyboard or bump bar does, from the
// defaults and the preference file.
#include "core/storage/PreferenceStore.h"
#include "features/preferences/KdsKeyMap.h"

#include <QTemporaryDir>
#include <QTest>

// Preference entries: a list of key names, or a text where a list belongs.
using Entries = QList<QPair<QString, QVariant>>;
// The alias carries the template's comma past the macro, which would otherwise split the type into
// two arguments. The declaration lets QTest keep the entries in a data column and hand them to
// QFETCH.
Q_DECLARE_METATYPE(Entries)

class TestSettingsKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void actionOfKey_data();
    void actionOfKey();
    void heldKeyRepeatsOnlyTheCursor_data();
    void heldKeyRepeatsOnlyTheCursor();
};

// A row gives the preference entries, the key pressed with its modifiers, and the expected action
// name. An empty action name means the key does nothing.
void TestSettingsKeys::actionOfKey_data()
{
    QTest::addColumn<Entries>("file");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("action");

    const Entries none;
    // Qt adds this modifier to keys of the numeric pad. The rows that use it expect it to be
    // ignored: Key_7 with the keypad modifier gives ticket7, as the plain digit would.
    const int keypad = int(Qt::KeypadModifier);
    QTest::newRow("Return bumps") << none << int(Qt::Key_Return) << 0 << "bump";
    QTest::newRow("keypad Enter bumps") << none << int(Qt::Key_Enter) << keypad << "bump";
    QTest::newRow("Space bumps") << none << int(Qt::Key_Space) << 0 << "bump";
    QTest::newRow("Backspace undoes") << none << int(Qt::Key_Backspace) << 0 << "undo";
    QTest::newRow("Home goes home") << none << int(Qt::Key_Home) << 0 << "home";
    QTest::newRow("Escape closes") << none << int(Qt::Key_Escape) << 0 << "close";
    QTest::newRow("arrow") << none << int(Qt::Key_Left) << 0 << "left";
    QTest::newRow("digit picks a ticket") << none << int(Qt::Key_3) << 0 << "ticket3";
    QTest::newRow("keypad digit as the digit") << none << int(Qt::Key_7) << keypad << "ticket7";
    QTest::newRow("M opens the menu") << none << int(Qt::Key_M) << 0 << "menu";
    QTest::newRow("A toggles all day") << none << int(Qt::Key_A) << 0 << "allDay";
    // Ctrl counts as part of the key, unlike the keypad modifier. A alone is allDay, but Ctrl+A
    // matches no entry and gives the empty action.
    QTest::newRow("a modifier makes another key") << none << int(Qt::Key_A) << int(Qt::ControlModifier) << "";
    QTest::newRow("a key without action") << none << int(Qt::Key_Q) << 0 << "";

    // An entry replaces the action's whole default list and adds nothing to it: with F1 stored for
    // bump, F1 bumps and Return no longer does.
    const Entries bumpOnF1{{"kds.keys.bump", QStringList{"F1"}}};
    QTest::newRow("the file's key") << bumpOnF1 << int(Qt::Key_F1) << 0 << "bump";
    QTest::newRow("the file replaces the defaults") << bumpOnF1 << int(Qt::Key_Return) << 0 << "";
    // Space belongs to bump by default. Giving it to menu takes that one key from bump, which has
    // no entry of its own and so keeps Return.
    const Entries menuOnSpace{{"kds.keys.menu", QStringList{"Space"}}};
    QTest::newRow("a key the file gives away leaves its default action")
        << menuOnSpace << int(Qt::Key_Space) << 0 << "menu";
    QTest::newRow("the other default keys stay") << menuOnSpace << int(Qt::Key_Return) << 0 << "bump";
    const Entries combination{{"kds.keys.undo", QStringList{"Ctrl+Z"}}};
    QTest::newRow("a combination") << combination << int(Qt::Key_Z) << int(Qt::ControlModifier) << "undo";
    // A stored empty list differs from no entry at all: it leaves allDay without keys, where a
    // missing entry would leave it on A.
    const Entries emptied{{"kds.keys.allDay", QStringList{}}};
    QTest::newRow("an empty list turns an action off") << emptied << int(Qt::Key_A) << 0 << "";
    // One bad name rejects the entry as a whole. F1 is a valid name but still gets no action, and
    // bump stays on its default Return.
    const Entries unknownName{{"kds.keys.bump", QStringList{"F1", "NoSuchKey"}}};
    QTest::newRow("an unknown key name keeps the defaults") << unknownName << int(Qt::Key_Return) << 0 << "bump";
    QTest::newRow("... and none of that entry") << unknownName << int(Qt::Key_F1) << 0 << "";
    const Entries notAList{{"kds.keys.bump", QString("F1")}};
    QTest::newRow("a text instead of a list keeps the defaults") << notAList << int(Qt::Key_Return) << 0 << "bump";
    // F2 is claimed by both actions. It stays with up, and down loses just that key and still
    // answers to F3.
    const Entries twoWant{{"kds.keys.up", QStringList{"F2"}}, {"kds.keys.down", QStringList{"F2", "F3"}}};
    QTest::newRow("one key for two actions: the first listed keeps it") << twoWant << int(Qt::Key_F2) << 0 << "up";
    QTest::newRow("... the second keeps its other keys") << twoWant << int(Qt::Key_F3) << 0 << "down";
}

void TestSettingsKeys::actionOfKey()
{
    QFETCH(Entries, file);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, action);

    QTemporaryDir dir;
    auto store = PreferenceStore::open(dir.filePath("p.json"));
    // The value's type picks the setter, so a row can store a text where the map expects a list.
    // An empty QStringList still has the list type and is stored as an empty list.
    for (const auto &[name, value] : file) {
        // The returned futures are dropped because the map is built from this same store object.
        // The test counts on a set value being readable at once, not on its having reached the
        // file.
        if (value.typeId() == QMetaType::QStringList)
            (void)store->setStringList(name, value.toStringList());
        else
            (void)store->setString(name, value.toString());
    }
    QCOMPARE(KdsKeyMap::fromStore(*store).actionFor(key, Qt::KeyboardModifiers(modifiers)), action);
}

// The expected action is that of the auto-repeated press: the four arrows keep theirs, the other
// keys listed here give the empty action.
void TestSettingsKeys::heldKeyRepeatsOnlyTheCursor_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("action"); // of a repeated press

    QTest::newRow("Up") << int(Qt::Key_Up) << "up";
    QTest::newRow("Down") << int(Qt::Key_Down) << "down";
    QTest::newRow("Left") << int(Qt::Key_Left) << "left";
    QTest::newRow("Right") << int(Qt::Key_Right) << "right";
    QTest::newRow("Return") << int(Qt::Key_Return) << "";
    QTest::newRow("Space") << int(Qt::Key_Space) << "";
    QTest::newRow("M") << int(Qt::Key_M) << "";
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "";
    QTest::newRow("Home") << int(Qt::Key_Home) << "";
    QTest::newRow("Esc") << int(Qt::Key_Escape) << "";
    QTest::newRow("A") << int(Qt::Key_A) << "";
    QTest::newRow("a digit") << int(Qt::Key_4) << "";
}

// The key is asked for twice, first as a fresh press and then as a repeat. Without the first
// check, a row expecting an empty action would also pass for a key that has no action at all.
void TestSettingsKeys::heldKeyRepeatsOnlyTheCursor()
{
    QFETCH(int, key);
    QFETCH(QString, action);
    const KdsKeyMap map = KdsKeyMap::defaults();
    // The first press acts, whatever the key.
    QVERIFY(!map.actionFor(key, Qt::NoModifier, false).isEmpty());
    QCOMPARE(map.actionFor(key, Qt::NoModifier, true), action);
}

QTEST_GUILESS_MAIN(TestSettingsKeys)
#include "tst_settings_keys.moc"
