#pragma once

#include "features/kds/presentation/board/KdsBoardViewController.h"

#include <QDateTime>
#include <QtQml/qqmlregistration.h>

#include <memory>

template <typename T>
class KdsDerived;
struct KdsHomeCounts;

// The home dashboard: the cook's name and shift start, the board counters
// (reading them starts the board store), and sign-out.
class KdsHomeScreenController : public KdsBoardViewController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int newCount READ newCount NOTIFY countsChanged)
    Q_PROPERTY(int cookingCount READ cookingCount NOTIFY countsChanged)
    Q_PROPERTY(int readyCount READ readyCount NOTIFY countsChanged)
    Q_PROPERTY(int dishCount READ dishCount NOTIFY countsChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(QString cookName READ cookName NOTIFY textsChanged)
    Q_PROPERTY(QString sinceText READ sinceText NOTIFY textsChanged)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)
public:
    explicit KdsHomeScreenController(QObject *parent = nullptr);
    ~KdsHomeScreenController() override;

    int newCount() const;
    int cookingCount() const;
    int readyCount() const;
    int dishCount() const;
    int totalCount() const;
    // The stored name, or "Kitchen" when it is empty or blank.
    QString cookName() const;
    QString sinceText() const;
    bool signingOut() const { return m_signingOut; }

    // No confirmation: clears the stored sign-in and lets the gate show the PIN screen.
    Q_INVOKABLE void signOut();

    // "HH:mm" of an instant, as the dashboard shows the shift start.
    static QString shiftTime(const QDateTime &at);

Q_SIGNALS:
    void countsChanged();
    void textsChanged();
    void signingOutChanged();

protected:
    void onBoardChanged() override;
    void onTextsChanged() override { Q_EMIT textsChanged(); }

private:
    HolderLink<KdsDerived<KdsHomeCounts>> m_counts;
    std::optional<QDateTime> m_startedAt;
    bool m_signingOut = false;
};
