/*
 * Defines how the base values are built from one another. The preference store is the root: the
 * configuration and session storage watch it, and the flags and API client watch those, so
 * invalidating the store drops whatever was built on it. Each builder runs on first read, not at
 * definition.
 */
#include "core/providers/CoreProviders.h"

#include "core/async/Scheduler.h"
#include "core/network/ApiClient.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"

const Provider<PreferenceStore> preferenceStoreProvider("preferenceStoreProvider", [](ProviderRef &) -> std::shared_ptr<PreferenceStore> {
    // An override skips this builder, so the error appears only when the store is read without
    // one.
    throw ProviderError(QStringLiteral(
        "UnimplementedError: preferenceStoreProvider must be overridden at start-up with the opened preference store"));
});

const Provider<Scheduler> schedulerProvider("schedulerProvider", [](ProviderRef &) {
    // The scheduler is a shared instance owned elsewhere, so the holder must not delete it.
    return borrowHolder<Scheduler>(SystemScheduler::instance());
});

const Provider<ConnectionConfig> connectionConfigProvider("connectionConfigProvider", [](ProviderRef &ref) {
    auto store = ref.watch(preferenceStoreProvider);
    // The config refers to the store; keep the store alive as long as the config.
    return std::shared_ptr<ConnectionConfig>(new ConnectionConfig(*store), [store](ConnectionConfig *c) { delete c; });
});

const Provider<SessionStorage> sessionStorageProvider("sessionStorageProvider", [](ProviderRef &ref) {
    auto store = ref.watch(preferenceStoreProvider);
    // The deleter's copy of the store keeps it alive while the session storage refers to it.
    return std::shared_ptr<SessionStorage>(new SessionStorage(*store), [store](SessionStorage *s) { delete s; });
});

const Provider<bool> setupCompleteProvider("setupCompleteProvider", [](ProviderRef &ref) {
    // A snapshot taken at build time: the flag stays as it is until this holder or one it watches
    // is invalidated.
    return std::make_shared<bool>(ref.watch(connectionConfigProvider)->isSetupComplete());
});

const Provider<bool> authStateProvider("authStateProvider", [](ProviderRef &ref) {
    return std::make_shared<bool>(ref.watch(sessionStorageProvider)->isLoggedIn());
});

const Provider<bool> groupsSelectedProvider("groupsSelectedProvider", [](ProviderRef &ref) {
    return std::make_shared<bool>(ref.watch(connectionConfigProvider)->hasSelectedGroups());
});

const Provider<ApiClient> apiClientProvider("apiClientProvider", [](ProviderRef &ref) {
    auto config = ref.watch(connectionConfigProvider);
    auto scheduler = ref.read(schedulerProvider);
    return laterDeletedHolder(new ApiClient(*config, *scheduler), {config, scheduler});
});
