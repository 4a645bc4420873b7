#pragma once

#include "core/providers/AppContainer.h"

class ApiClient;
class ConnectionConfig;
class PreferenceStore;
class Scheduler;
class SessionStorage;

// The application's base holders. Start-up overrides preferenceStoreProvider
// with the opened store; tests override schedulerProvider with fake time.
extern const Provider<PreferenceStore> preferenceStoreProvider;
extern const Provider<Scheduler> schedulerProvider;
extern const Provider<ConnectionConfig> connectionConfigProvider;
extern const Provider<SessionStorage> sessionStorageProvider;
extern const Provider<bool> setupCompleteProvider;
extern const Provider<bool> authStateProvider;
extern const Provider<bool> groupsSelectedProvider;
extern const Provider<ApiClient> apiClientProvider;
