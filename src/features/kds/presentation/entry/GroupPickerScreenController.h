#pragma once

#include "features/auth/presentation/EntryController.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The station picker: loads the kitchen's stations, lets the cook tick one or
// more (in the order ticked) and stores them; or signs the cook out.
class GroupPickerScreenController : public EntryController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QVariantList groups READ groupItems NOTIFY stateChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY selectionChanged)
    // "loading", "error", "empty" or "list".
    Q_PROPERTY(QString body READ body NOTIFY stateChanged)
    Q_PROPERTY(bool footerVisible READ footerVisible NOTIFY stateChanged)
    Q_PROPERTY(bool inlineError READ inlineError NOTIFY stateChanged)
public:
    explicit GroupPickerScreenController(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error ? m_error->display() : QString(); }
    bool hasError() const { return m_error.has_value(); }
    const QList<QJsonObject> &groups() const { return m_groups; }
    // Each station as {id, label, color, selectable}.
    QVariantList groupItems() const;
    QStringList selectedIds() const { return m_selected; }
    int selectedCount() const { return int(m_selected.size()); }
    bool canConfirm() const { return !m_selected.isEmpty() && !m_saving; }
    QString body() const;
    bool footerVisible() const { return !m_loading && !m_groups.isEmpty(); }
    bool inlineError() const { return m_error.has_value() && !m_groups.isEmpty(); }

    Q_INVOKABLE void load();
    Q_INVOKABLE void toggle(int index);
    Q_INVOKABLE void confirm();
    // After the cook confirmed: clear the session, back to the PIN screen.
    Q_INVOKABLE void signOut();

    // A station object's text member; absent when missing or not text.
    static QString textOf(const QJsonObject &group, const QString &key);
    // The dot of a station: its "#RRGGBB" colour, else the brand green.
    static QColor dotColor(const QJsonObject &group);

Q_SIGNALS:
    void stateChanged();
    void selectionChanged();

protected:
    void start() override { load(); }

private:
    bool m_loading = true;
    std::optional<EntryMessage> m_error;
    QList<QJsonObject> m_groups;
    QStringList m_selected;
    bool m_saving = false;
};
