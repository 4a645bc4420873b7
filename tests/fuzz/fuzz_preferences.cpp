// The preference file, as the display finds it at start: the file is loaded
// (or moved aside when it cannot be read) and every value is read the way
// start-up, the screen gate and the holders read it, down to the server
// address the clients are built on. Nothing may crash or misbehave; a file
// that loads must not be moved aside.

#include "FuzzSupport.h"

#include "core/async/Scheduler.h"
#include "core/l10n/LocaleNotifier.h"
#include "core/network/WsClient.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"
#include "features/preferences/KdsBoardSettings.h"
#include "features/preferences/KdsSoundSettings.h"
#include "features/preferences/MenuSettings.h"
#include "features/preferences/ThemeModeNotifier.h"
#include "features/preferences/window/KdsWindowMode.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> folder;

void readEverything(const PreferenceStore &store)
{
    const ConnectionConfig config(const_cast<PreferenceStore &>(store));
    const SessionStorage session(const_cast<PreferenceStore &>(store));
    (void)config.isSetupComplete();
    (void)config.hasSelectedGroups();
    (void)config.branchId();
    (void)session.isLoggedIn();
    (void)session.userId();
    (void)session.userName();
    if (const auto baseUrl = config.baseUrl()) {
        (void)ApiClient::requestUrl(*baseUrl, QStringLiteral("/api/v1/kds/orders"),
                                    {{QStringLiteral("groupId"), config.selectedKdsGroupIds().join(QLatin1Char(','))}});
        SystemScheduler clock;
        WsClient live(*baseUrl, store.getString(ConnectionConfig::kDeviceId).value_or(QString()), clock);
        (void)live.attemptUrl();
    }
    (void)LocaleNotifier::normalize(store.getString(LocaleNotifier::storageKey).value_or(QString()));
    (void)KdsBoardSettings::fromStoredText(store.getString(KdsBoardSettings::storageKey)).toJson();
    const KdsSoundSettings sound = KdsSoundSettings::fromStoredText(store.getString(KdsSoundSettings::storageKey));
    for (AlertSound kind : kAllAlertSounds)
        if (!(sound.channel(kind).volume >= 0.0 && sound.channel(kind).volume <= 1.0))
            std::abort();
    const MenuSettings menu = MenuSettings::fromStoredText(store.getString(MenuSettings::storageKey));
    (void)KdsSettings::resolveScale(1920, menu.scale);
    if (store.getBool(ThemeModeNotifier::migratedKey).value_or(false))
        (void)ThemeModeNotifier::fromValue(store.getInt(ThemeModeNotifier::storageKey).value_or(0));
    (void)store.getBool(KdsWindowMode::kFullscreenKey);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::silenceLogs();
    // A folder in memory when there is one: every input is written and read.
    const QString shm = QStringLiteral("/dev/shm");
    folder = std::make_unique<QTemporaryDir>(
        (QFileInfo(shm).isWritable() ? shm : QDir::tempPath()) + QStringLiteral("/kds-fuzz-prefs-XXXXXX"));
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const QString path = folder->filePath(QStringLiteral("preferences.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
    }
    {
        const auto store = PreferenceStore::open(path);
        // A file that is one JSON object is the store's own and stays where it is.
        const bool readable = QJsonDocument::fromJson(bytes).isObject();
        if (readable == !store->movedAsidePath().isEmpty())
            std::abort();
        readEverything(*store);
    }
    for (const QString &name : QDir(folder->path()).entryList(QDir::Files))
        QFile::remove(folder->filePath(name));
    return 0;
}
