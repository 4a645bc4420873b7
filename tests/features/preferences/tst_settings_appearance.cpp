// The status marks and colour-blind safe palette switches: each key read on
// its own from the preference file (a missing or malformed value keeps the
// default, off), published at once, written only when it changed, and read
// back by the next start.
#include "features/preferences/KdsAppearanceSettings.h"

#include "core/storage/PreferenceStore.h"

#include "TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::waitFor;

namespace {
// Filled through captureWarnings. Qt takes the message handler as a plain function pointer, which
// cannot carry state, so the list lives at namespace scope and reading() empties it before each
// count.
QStringList capturedWarnings;
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug output has a lower value than QtWarningMsg and is dropped, so it cannot disturb the
    // counts the rows expect.
    if (type >= QtWarningMsg)
        capturedWarnings.append(message);
}
} // namespace

class TstSettingsAppearance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so no row sees a file
    // left by the row before it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = PreferenceStore::open(m_dir->filePath("p.json"));
    }

    void reading_data()
    {
        QTest::addColumn<QJsonValue>("marks");
        QTest::addColumn<QJsonValue>("safe");
        QTest::addColumn<bool>("statusMarks");
        QTest::addColumn<bool>("colorBlindSafe");
        QTest::addColumn<int>("warnings");
        // Undefined stands for a key that is left out of the file. It differs from the Null used
        // in the last row, which is written as a stored value.
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("nothing stored") << absent << absent << false << false << 0;
        QTest::newRow("marks on") << QJsonValue(true) << absent << true << false << 0;
        QTest::newRow("safe on") << absent << QJsonValue(true) << false << true << 0;
        QTest::newRow("both on") << QJsonValue(true) << QJsonValue(true) << true << true << 0;
        QTest::newRow("both stored off") << QJsonValue(false) << QJsonValue(false) << false << false << 0;
        // The text "true" is refused with one warning and marks stays off, while the valid safe
        // value beside it is still taken. One bad key does not spoil the other.
        QTest::newRow("text is not a boolean") << QJsonValue("true") << QJsonValue(true) << false << true << 1;
        QTest::newRow("numbers are not booleans") << QJsonValue(1) << QJsonValue(0) << false << false << 2;
        // A stored null counts as malformed and warns once, unlike a missing key, which keeps the
        // default silently.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << absent << false << false << 1;
    }
    void reading()
    {
        QFETCH(QJsonValue, marks);
        QFETCH(QJsonValue, safe);
        QFETCH(bool, statusMarks);
        QFETCH(bool, colorBlindSafe);
        QFETCH(int, warnings);
        // The file as an installer may have left it.
        QJsonObject file;
        if (!marks.isUndefined())
            file.insert(KdsAppearanceSettings::statusMarksKey, marks);
        if (!safe.isUndefined())
            file.insert(KdsAppearanceSettings::colorBlindSafeKey, safe);
        // The open store is let go before its file is replaced and a new one is opened afterwards,
        // so the notifier sees exactly what the row wrote.
        m_store.reset();
        QFile out(m_dir->filePath("p.json"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(file).toJson());
        out.close();
        m_store = PreferenceStore::open(m_dir->filePath("p.json"));
        capturedWarnings.clear();
        // The handler is installed only around the constructor, where the keys are read. It is put
        // back before the comparisons, since a failing QCOMPARE returns at once and would
        // otherwise leave it in place.
        const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
        const KdsAppearanceSettingsNotifier notifier(*m_store);
        qInstallMessageHandler(previous);
        QCOMPARE(notifier.settings().statusMarks, statusMarks);
        QCOMPARE(notifier.settings().colorBlindSafe, colorBlindSafe);
        QCOMPARE(capturedWarnings.size(), warnings);
    }

    void updatePublishesAtOnceAndStoresWhatChanged()
    {
        KdsAppearanceSettingsNotifier notifier(*m_store);
        QSignalSpy changed(&notifier, &KdsAppearanceSettingsNotifier::settingsChanged);
        notifier.update({.statusMarks = true, .colorBlindSafe = false});
        QCOMPARE(changed.count(), 1);
        QVERIFY(notifier.settings().statusMarks);
        // The untouched key stays out of the file.
        QVERIFY(!m_store->containsKey(KdsAppearanceSettings::colorBlindSafeKey));
        // The same values again: the count stays at 1, so an update without a change sends no
        // signal.
        notifier.update({.statusMarks = true, .colorBlindSafe = false});
        QCOMPARE(changed.count(), 1);
        notifier.update({.statusMarks = true, .colorBlindSafe = true});
        QCOMPARE(changed.count(), 2);
        // Writing is asynchronous, so the file may only be opened again once the flush has
        // finished.
        QVERIFY(waitFor(m_store->flush()));

        // The next start reads both back.
        const std::unique_ptr<PreferenceStore> reopened = PreferenceStore::open(m_dir->filePath("p.json"));
        const KdsAppearanceSettingsNotifier next(*reopened);
        // The extra parentheses keep the commas inside the braces from being taken as further
        // macro arguments.
        QCOMPARE(next.settings(), (KdsAppearanceSettings{.statusMarks = true, .colorBlindSafe = true}));
    }

private:
    // Declared before the store, so it is destroyed after it and the folder outlives the store
    // that writes there.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;
};

QTEST_GUILESS_MAIN(TstSettingsAppearance)
#include "tst_settings_appearance.moc"
