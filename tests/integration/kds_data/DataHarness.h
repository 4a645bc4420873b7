#pragma once

#include "FakeScheduler.h"
#include "TestSupport.h"

#include "core/network/ApiClient.h"
#include "core/storage/ConnectionConfig.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SessionStorage.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A client over a temporary preference store, on fake time, pointed at one
// base URL. Rebuilt per test so nothing leaks between cases.
struct DataHarness {
    DataHarness()
    {
        store = PreferenceStore::open(dir.filePath(QStringLiteral("prefs.json")));
        config = std::make_unique<ConnectionConfig>(*store);
        session = std::make_unique<SessionStorage>(*store);
    }
    explicit DataHarness(const QString &baseUrl) : DataHarness() { pointAt(baseUrl); }

    void pointAt(const QString &baseUrl)
    {
        auto saved = config->save(baseUrl, QStringLiteral("branch-1"));
        TestSupport::waitFor(saved);
        client = std::make_unique<ApiClient>(*config, clock);
    }

    QTemporaryDir dir;
    FakeScheduler clock;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<ConnectionConfig> config;
    std::unique_ptr<SessionStorage> session;
    std::unique_ptr<ApiClient> client;
};

// A port on 127.0.0.1 that nobody listens on.
inline quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

template <typename T>
bool finishes(const QFuture<T> &future)
{
    return TestSupport::waitFor(future, 15'000);
}
