/*
 * Checks how the display language is read from the preference store, reduced to one of the known
 * codes, published and written back. Each test puts a value into a store in a temporary directory,
 * builds a notifier over it and compares three places that must agree: the notifier, the
 * process-wide current locale and, where it matters, the store. One test makes the write fail on
 * purpose, and the last goes through the container instead of building the notifier directly.
 */
#include "core/l10n/AppLocalizations.h"
#include "core/l10n/LocaleNotifier.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"

#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::waitFor;

namespace {
QStringList capturedWarnings;
// Qt takes a message handler as a plain function pointer, which cannot carry state, so the
// collected texts live at file level and a test has to clear them before it installs this.
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type >= QtWarningMsg)
        capturedWarnings.append(message);
}
} // namespace

class TestL10nLocaleNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    // Building a notifier sets the process-wide locale, which would otherwise leak into the next
    // test.
    void cleanup() { AppLocalizations::setCurrentLocale(QString()); }

    void buildNormalisesTheStoredLanguage_data();
    void buildNormalisesTheStoredLanguage();
    void buildIgnoresAValueOfAnotherType();
    void normalize_data();
    void normalize();
    void setLocalePublishesAtOnceAndStores();
    void setLocaleOfAnUnknownCodeGivesTheFallback();
    void failedWriteKeepsThePublishedLanguage();
    void providerBuildsOneHolderOverTheStore();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_store;
};

// Runs before each test function and each data row, so a locale stored by one row is never seen by
// the next.
void TestL10nLocaleNotifier::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = PreferenceStore::open(m_dir->filePath("p.json"));
}

void TestL10nLocaleNotifier::buildNormalisesTheStoredLanguage_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("expected");
    // The column is optional so that a row can tell nothing stored from an empty text stored. Both
    // give uz, but only the second writes to the store first.
    QTest::newRow("first start") << std::optional<QString>() << "uz";
    QTest::newRow("en") << std::optional<QString>("en") << "en";
    QTest::newRow("ru") << std::optional<QString>("ru") << "ru";
    QTest::newRow("uz") << std::optional<QString>("uz") << "uz";
    QTest::newRow("de") << std::optional<QString>("de") << "uz";
    // Codes are matched exactly. Case is not folded, blanks are not trimmed and a region is not
    // cut off, so "en_US" gives uz and not en.
    QTest::newRow("EN in capitals") << std::optional<QString>("EN") << "uz";
    QTest::newRow("empty") << std::optional<QString>("") << "uz";
    QTest::newRow("padded") << std::optional<QString>(" ru") << "uz";
    QTest::newRow("region") << std::optional<QString>("en_US") << "uz";
}

void TestL10nLocaleNotifier::buildNormalisesTheStoredLanguage()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, expected);
    if (stored)
        (void)m_store->setString("locale", *stored);
    // The write above is not awaited: the store must hand out the new value at once, before it has
    // reached the file.
    LocaleNotifier notifier(*m_store);
    QCOMPARE(notifier.locale(), expected);
    QCOMPARE(AppLocalizations::currentLocale(), expected);
    // Compares with the table's own entry, so this proves that tr follows the locale without
    // pinning the wording.
    QCOMPARE(AppLocalizations::tr("app_title"), AppLocalizations::table(expected).value("app_title"));
    // Building does not write anything back.
    QCOMPARE(m_store->getString("locale"), stored);
}

void TestL10nLocaleNotifier::buildIgnoresAValueOfAnotherType()
{
    (void)m_store->setInt("locale", 1);
    LocaleNotifier notifier(*m_store);
    // A number under the key is neither converted nor an error; it counts as no stored language.
    QCOMPARE(notifier.locale(), "uz");
}

void TestL10nLocaleNotifier::normalize_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QString() << "uz";
    QTest::newRow("en") << "en" << "en";
    QTest::newRow("Ru") << "Ru" << "uz";
    QTest::newRow("unknown") << "fr" << "uz";
}

void TestL10nLocaleNotifier::normalize()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(LocaleNotifier::normalize(code), expected);
    QCOMPARE(LocaleNotifier::fallback(), "uz");
}

void TestL10nLocaleNotifier::setLocalePublishesAtOnceAndStores()
{
    LocaleNotifier notifier(*m_store);
    QSignalSpy changed(&notifier, &LocaleNotifier::localeChanged);
    notifier.setLocale("ru");
    // Published and current before any event loop turn.
    QCOMPARE(notifier.locale(), "ru");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), "ru");
    QCOMPARE(AppLocalizations::tr("kds_retry"), "Повторить");

    notifier.setLocale("ru");
    QCOMPARE(changed.count(), 1); // same value: nothing to rebuild

    // The second store reads the same file, so the write has to be on disk before it is opened;
    // otherwise it could still find no locale there.
    QVERIFY(waitFor(m_store->flush()));
    auto reopened = PreferenceStore::open(m_store->filePath());
    QCOMPARE(reopened->getString("locale"), std::optional<QString>("ru"));
}

void TestL10nLocaleNotifier::setLocaleOfAnUnknownCodeGivesTheFallback()
{
    (void)m_store->setString("locale", "en");
    LocaleNotifier notifier(*m_store);
    notifier.setLocale("de");
    QCOMPARE(notifier.locale(), "uz");
    QCOMPARE(AppLocalizations::currentLocale(), "uz");
    // What gets stored is the fallback, not the rejected code: en is replaced by uz, and de never
    // reaches the store.
    QCOMPARE(m_store->getString("locale"), std::optional<QString>("uz"));
}

void TestL10nLocaleNotifier::failedWriteKeepsThePublishedLanguage()
{
    // A plain file stands where the store's path needs a directory, so "blocker/p.json" cannot be
    // created and the write has to fail.
    QFile blocker(m_dir->filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = PreferenceStore::open(m_dir->filePath("blocker/p.json"));
    LocaleNotifier notifier(*store);

    capturedWarnings.clear();
    const auto previous = qInstallMessageHandler(captureWarnings);
    notifier.setLocale("en");
    // The outcome is only noted here and checked once the previous handler is back. A failing
    // QVERIFY returns at once and would leave the capturing handler installed for the tests that
    // follow.
    const bool logged = QTest::qWaitFor([&] { return store->failedWrites() == 1; });
    QCoreApplication::processEvents(); // the holder's own handling of the failure
    qInstallMessageHandler(previous);
    QVERIFY(logged);
    // The store's one warning; the holder does not repeat it.
    QCOMPARE(capturedWarnings.size(), 1);
    QVERIFY(capturedWarnings.first().contains("preferences could not be saved"));
    QCOMPARE(notifier.locale(), "en");
    QCOMPARE(AppLocalizations::currentLocale(), "en");
}

void TestL10nLocaleNotifier::providerBuildsOneHolderOverTheStore()
{
    (void)m_store->setString("locale", "en");
    AppContainer container;
    container.overrideWith(preferenceStoreProvider, borrowHolder(*m_store));
    // Overriding the store builds nothing yet; the notifier comes into being with the first read,
    // and the second read below returns that same one.
    QVERIFY(!container.isBuilt(localeProvider));
    auto first = container.read(localeProvider);
    QCOMPARE(first->locale(), "en");
    QCOMPARE(container.read(localeProvider), first);
}

QTEST_GUILESS_MAIN(TestL10nLocaleNotifier)
#include "tst_l10n_locale_notifier.moc"
