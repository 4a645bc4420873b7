#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QQuickItem;
class QQuickWindow;

Q_DECLARE_LOGGING_CATEGORY(lcViewProbe)

// Diagnostics for end-to-end runs: while the "kds.e2e.probe" category is
// switched on (QT_LOGGING_RULES), the screen position of every visible view
// key ("kds-...", the home dashboard's "kdsHome...", screens) is printed
// whenever the layout changes, so a driver can tap it as a person would; so
// is every visible text inside a keyed view that does not fit its room
// (elided, cut at its line limit, or wider or taller than its box), so a
// driver can check that no label is cut short. A view not drawn because it
// is scrolled out of sight (its "offView" property) is listed as "<key> off".
// Off by default; then it does nothing at all.
class ViewProbe : public QObject {
    Q_OBJECT
public:
    explicit ViewProbe(QQuickWindow *window, QObject *parent = nullptr);
    static bool enabled();

private:
    void sample();
    void collect(QQuickItem *item, const QString &key, QStringList &lines, QStringList &cut) const;

    QPointer<QQuickWindow> m_window;
    QTimer m_timer;
    QString m_last;
    // Never a real list: the first sample always prints.
    QString m_lastCut = QStringLiteral("-");
};
