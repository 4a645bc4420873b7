/*
 * Holds the state that a QML setup screen binds to and the actions it calls. The card, the labels
 * and the enabled flags are computed on reading from a few members, so whoever changes one of
 * those members must emit the matching signal: stateChanged for progress and results, errorChanged
 * for the message, fieldsChanged for the typed text. start() begins with a scan that may connect
 * by itself; later steps come from the user.
 */
#pragma once

#include "features/auth/presentation/EntryController.h"
#include "features/setup/data/DiscoveredServer.h"

#include <QFuture>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// Only declared here, so the destructor is defined in the .cpp, where the type is complete as the
// unique_ptr member needs.
class ServerDiscovery;
class ServerHealthCheck;

// The server setup screen: finds the POS server on the LAN (connecting to it
// once by itself), or takes a typed address; checks "/health" before storing.
class SetupScreenController : public EntryController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool scanning READ scanning NOTIFY stateChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY stateChanged)
    Q_PROPERTY(bool manual READ manual NOTIFY stateChanged)
    Q_PROPERTY(bool hasFound READ hasFound NOTIFY stateChanged)
    Q_PROPERTY(QString foundLabel READ foundLabel NOTIFY stateChanged)
    Q_PROPERTY(QString card READ card NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(bool rescanEnabled READ rescanEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool manualEmphasized READ manualEmphasized NOTIFY stateChanged)
    Q_PROPERTY(bool autoConnectTried READ autoConnectTried NOTIFY stateChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY fieldsChanged)
    Q_PROPERTY(QString branch READ branch WRITE setBranch NOTIFY fieldsChanged)
public:
    using Finder = std::function<QFuture<std::optional<DiscoveredServer>>()>;

    explicit SetupScreenController(QObject *parent = nullptr);
    ~SetupScreenController() override;

    // For tests: discovery replaced by a script.
    void setFinder(Finder finder) { m_finder = std::move(finder); }

    bool scanning() const { return m_scanning; }
    bool connecting() const { return m_connecting; }
    bool manual() const { return m_manual; }
    bool hasFound() const { return m_found.has_value(); }
    std::optional<DiscoveredServer> found() const { return m_found; }
    QString foundLabel() const;
    // "manual", "scanning", "found" or "notFound": which status card shows.
    QString card() const;
    QString error() const { return m_error ? m_error->display() : QString(); }
    bool hasError() const { return m_error.has_value(); }
    std::optional<EntryMessage> errorMessage() const { return m_error; }
    bool rescanEnabled() const { return !m_scanning && !m_connecting; }
    // True once a search has ended with nothing found, when typing the address is the way left.
    bool manualEmphasized() const { return !m_found && !m_scanning; }
    bool autoConnectTried() const { return m_autoConnectTried; }
    QString address() const { return m_address; }
    void setAddress(const QString &address);
    QString branch() const { return m_branch; }
    void setBranch(const QString &branch);

    // With autoConnect a found server is connected to at once, but only if no automatic attempt
    // was made before.
    Q_INVOKABLE void scan(bool autoConnect = false);
    Q_INVOKABLE void connectFound();
    Q_INVOKABLE void saveManual();
    Q_INVOKABLE void enterManual();
    Q_INVOKABLE void backToAutomatic();
    // Does not test m_connecting itself; the callers do that before they get here.
    void checkAndSave(const QString &address, const QString &branch);

Q_SIGNALS:
    // Shared by all progress properties, so one emit makes QML read each of them again.
    void stateChanged();
    void errorChanged();
    void fieldsChanged();

protected:
    void start() override { scan(true); }

private:
    void setError(std::optional<EntryMessage> error);
    void finishConnecting();
    QFuture<std::optional<DiscoveredServer>> find();

    // Empty unless setFinder() was called; find() then uses the real discovery.
    Finder m_finder;
    std::unique_ptr<ServerDiscovery> m_discovery;
    // Created at the first check with this controller as its QObject parent, which deletes it.
    ServerHealthCheck *m_health = nullptr;
    // True from the start, so the card reads "scanning" and not "notFound" before the first scan
    // begins.
    bool m_scanning = true;
    std::optional<DiscoveredServer> m_found;
    bool m_connecting = false;
    std::optional<EntryMessage> m_error;
    bool m_manual = false;
    QString m_address = QStringLiteral("http://");
    QString m_branch;
    bool m_autoConnectTried = false;
};
