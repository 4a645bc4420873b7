// Changes the preference file in an endless loop through the holders the
// display uses (board and display settings, language, theme, stations,
// server, sign-in and sign-out), for a driver that kills it at random moments.
//
//   kds_pref_churn <preference file> <first step number>
//
// Before each step's write starts it prints "W <step> <every stored value as
// one line of JSON>", and once the write is on disk "C <step>". A step's
// changes happen in one turn of the event loop, so the file may only ever hold
// the values of the last "C" step or of the "W" step after it.
#include "core/l10n/LocaleNotifier.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"
#include "features/preferences/KdsBoardSettings.h"
#include "features/preferences/MenuSettings.h"
#include "features/preferences/ThemeModeNotifier.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <cstdio>
#include <unistd.h>

namespace {

// One write(2) per line, so a kill never leaves half a line in the pipe.
void say(const QByteArray &line)
{
    const QByteArray out = line + '\n';
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, out.constData() + done, size_t(out.size() - done));
        if (n <= 0)
            std::_Exit(3);
        done += n;
    }
}

struct Holders {
    explicit Holders(PreferenceStore &store)
        : store(store), connection(store), session(store), board(store), menu(store), locale(store), theme(store)
    {
    }
    PreferenceStore &store;
    ConnectionConfig connection;
    SessionStorage session;
    KdsBoardSettingsNotifier board;
    MenuSettingsNotifier menu;
    LocaleNotifier locale;
    ThemeModeNotifier theme;
};

QFuture<void> change(Holders &h, int n)
{
    static const QStringList stations{"hot", "cold", "grill", "bar"};
    static const QStringList locales{"uz", "ru", "en"};
    const QString tag = QString::number(n);
    switch (n % 7) {
    case 0:
        return h.board.update(h.board.settings().copyWith(
            {.showWaiter = (n / 7) % 2 == 0, .itemSort = kAllKdsItemSorts[size_t(n) % kAllKdsItemSorts.size()]}));
    case 1:
        return h.connection.saveGroups(stations.mid(n % 4, 1 + (n / 7) % 4));
    case 2:
        return h.session.markLoggedIn("e-" + tag, "Cook " + tag, n % 2 ? "kitchen" : "chef");
    case 3:
        h.locale.setLocale(locales.at(n % 3));
        h.theme.setMode(ThemeMode(n % 3));
        return h.store.flush();
    case 4:
        h.menu.update(MenuSettings{1.0 + (n % 5) * 0.1, 0.9 + (n % 3) * 0.1});
        return h.store.flush();
    case 5:
        return h.session.clear();
    default:
        if ((n / 7) % 3 == 2)
            return h.connection.reset();
        return h.connection.save(QStringLiteral("http://10.0.0.%1:8080").arg(1 + n % 200),
                                 n % 2 ? std::optional<QString>("branch-" + tag) : std::nullopt);
    }
}

void announce(char kind, int n, const PreferenceStore &store)
{
    QByteArray line = QByteArray(1, kind) + ' ' + QByteArray::number(n);
    if (kind == 'W')
        line += ' ' + QJsonDocument(store.contents()).toJson(QJsonDocument::Compact);
    say(line);
}

void run(Holders &h, int n)
{
    QFuture<void> written = change(h, n);
    announce('W', n, h.store);
    written.then(qApp, [&h, n] {
        announce('C', n, h.store);
        run(h, n + 1);
    }).onFailed(qApp, [n](const QException &error) {
        say("F " + QByteArray::number(n) + ' ' + error.what());
        QCoreApplication::exit(2);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kds_pref_churn <preference file> <first step number>\n");
        return 2;
    }
    const auto store = PreferenceStore::open(QString::fromLocal8Bit(argv[1]));
    if (!store->movedAsidePath().isEmpty()) {
        say("F 0 the file was moved aside as corrupt");
        return 2;
    }
    Holders holders(*store);
    // Building the holders may have written (first start of the theme); that
    // counts as the step before the first.
    const int first = QByteArray(argv[2]).toInt();
    announce('W', first - 1, *store);
    store->flush().then(&app, [&] {
        announce('C', first - 1, *store);
        run(holders, first);
    });
    return app.exec();
}
