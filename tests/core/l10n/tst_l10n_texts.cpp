/*
 * Checks the text tables and the lookup that fills placeholders in them. The first tests compare
 * the tables of the three languages with each other: same keys, a fixed key order, matching
 * placeholders and no blank text. The others set the process-wide language and call tr, which
 * covers missing keys, unknown languages and the order in which arguments are applied. Since that
 * language is shared state, it is reset after each test.
 */
#include "core/l10n/AppLocalizations.h"

#include <QSet>
#include <QTest>

// Test columns are carried as QVariant, which needs the argument type to be declared as a
// metatype.
Q_DECLARE_METATYPE(TrArgs)

// The keys of the text table itself.
constexpr qsizetype kTableKeys = 238;

class TestL10nTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { AppLocalizations::setCurrentLocale(QString()); }

    void languagesInTableOrder();
    void everyLanguageHoldsTheSameKeys();
    void keysKeepTheTableOrder();
    void placeholdersAgreeAndNoTextIsEmpty_data();
    void placeholdersAgreeAndNoTextIsEmpty();
    void tr_data();
    void tr();
    void trReadsTheLanguageAtCallTime();
};

void TestL10nTexts::languagesInTableOrder()
{
    QCOMPARE(AppLocalizations::supportedLocales(), (QStringList{"uz", "en", "ru"}));
}

void TestL10nTexts::everyLanguageHoldsTheSameKeys()
{
    // A set drops the order on purpose: only the presence of keys is compared here, and their
    // order has a test of its own.
    const auto keysOf = [](const QString &code) {
        const auto keys = AppLocalizations::table(code).keys();
        return QSet<QString>(keys.cbegin(), keys.cend());
    };
    const QSet<QString> uz = keysOf("uz");
    // A lower bound, so that adding a text to all three languages does not break the test.
    QVERIFY(uz.size() >= kTableKeys);
    QCOMPARE(keysOf("en"), uz);
    QCOMPARE(keysOf("ru"), uz);
    // An unsupported language yields an empty table here; falling back to uz is the work of tr.
    QVERIFY(AppLocalizations::table("de").isEmpty());
}

void TestL10nTexts::keysKeepTheTableOrder()
{
    // The table's own keys first, in its order; texts added since follow.
    const QStringList keys = AppLocalizations::keys();
    QVERIFY(keys.size() >= kTableKeys);
    QCOMPARE(keys.first(), "app_title");
    QCOMPARE(keys.at(1), "kds_tech_card_empty");
    QCOMPARE(keys.indexOf("entry_header_title"), 16);
    // Index 237 holds the last of the 238 fixed keys. A key inserted anywhere before it would
    // shift it and fail here.
    QCOMPARE(keys.at(kTableKeys - 1), "entry_logout_msg");
}

void TestL10nTexts::placeholdersAgreeAndNoTextIsEmpty_data()
{
    QTest::addColumn<QString>("key");
    // One row for each key, so that a failure names the text it is about.
    for (const QString &key : AppLocalizations::keys())
        QTest::newRow(qPrintable(key)) << key;
}

void TestL10nTexts::placeholdersAgreeAndNoTextIsEmpty()
{
    QFETCH(QString, key);
    // Languages order their words differently, so a translation may name the placeholders in
    // another order as long as they are the same ones.
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    const QStringList expected = sorted(AppLocalizations::placeholdersOf(AppLocalizations::table("uz").value(key)));
    for (const QString &code : AppLocalizations::supportedLocales()) {
        const QString text = AppLocalizations::table(code).value(key);
        // For uz the placeholder comparison below is trivially true, but this check still counts,
        // as the other languages are measured against that text.
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(code));
        QCOMPARE(sorted(AppLocalizations::placeholdersOf(text)), expected);
    }
}

void TestL10nTexts::tr_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<TrArgs>("args");
    QTest::addColumn<QString>("expected");

    QTest::newRow("english count") << "en" << "total_items" << TrArgs{{"count", "3"}} << "Total: 3 items";
    QTest::newRow("russian two placeholders")
        << "ru" << "kds_select_result_partial" << TrArgs{{"ok", "2"}, {"total", "5"}} << "Обновлено 2/5";
    QTest::newRow("uzbek") << "uz" << "kds_guests" << TrArgs{{"count", "4"}} << "4 mehmon";
    QTest::newRow("placeholder without entry stays") << "en" << "kds_select_count" << TrArgs{} << "{count} selected";
    QTest::newRow("one of two filled") << "en" << "done_items" << TrArgs{{"total", "9"}} << "Done: {done}/9";
    QTest::newRow("entry without placeholder") << "en" << "app_title" << TrArgs{{"count", "3"}} << "Kitchen";
    QTest::newRow("missing key is the key") << "en" << "no_such_key" << TrArgs{} << "no_such_key";
    // The unknown key itself becomes the text and is then filled like any other, at both places
    // where {n} occurs.
    QTest::newRow("missing key still filled") << "ru" << "{n} and {n}" << TrArgs{{"n", "2"}} << "2 and 2";
    QTest::newRow("no current language") << "" << "app_title" << TrArgs{} << "Oshxona";
    // The tests set the language directly, without normalising it first, so tr has to cope with an
    // unknown code by itself.
    QTest::newRow("language without table") << "de" << "app_title" << TrArgs{} << "Oshxona";
    QTest::newRow("capitals are another code") << "EN" << "no_orders" << TrArgs{} << "Buyurtmalar yo'q";
    // Arguments are applied one after another to the whole text. "Done: {done}/{total}" first
    // becomes "Done: {total}/{total}", and the later entry then turns both into 7.
    QTest::newRow("value filled by a later entry")
        << "en" << "done_items" << TrArgs{{"done", "{total}"}, {"total", "7"}} << "Done: 7/7";
    // In the opposite order {total} is already replaced when the same text arrives as a value, so
    // it stays. The order of the arguments therefore matters and TrArgs has to keep it.
    QTest::newRow("value not filled by an earlier entry")
        << "en" << "done_items" << TrArgs{{"total", "7"}, {"done", "{total}"}} << "Done: {total}/7";
    // An entry does not scan its own output again. Otherwise this value would grow without end.
    QTest::newRow("value naming its own placeholder")
        << "en" << "total_items" << TrArgs{{"count", "{count}{count}"}} << "Total: {count}{count} items";
    // A backslash, $1 and %1 mean something to pattern replacement or to QString::arg, so this row
    // fails if values are passed through either without care.
    QTest::newRow("value inserted unchanged") << "en" << "entry_err_unexpected" << TrArgs{{"error", "a\\b $1 %1"}}
                                              << "Unexpected error: a\\b $1 %1";
}

void TestL10nTexts::tr()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(TrArgs, args);
    QFETCH(QString, expected);
    AppLocalizations::setCurrentLocale(language);
    QCOMPARE(AppLocalizations::tr(key, args), expected);
}

void TestL10nTexts::trReadsTheLanguageAtCallTime()
{
    AppLocalizations::setCurrentLocale("en");
    QCOMPARE(AppLocalizations::tr("kds_retry"), "Retry");
    AppLocalizations::setCurrentLocale("ru");
    QCOMPARE(AppLocalizations::tr("kds_retry"), "Повторить");
}

QTEST_GUILESS_MAIN(TestL10nTexts)
#include "tst_l10n_texts.moc"
