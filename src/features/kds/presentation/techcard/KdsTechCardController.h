#pragma once

#include "features/kds/data/KdsDtos.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppContainer;

// One recipe line as the composition table shows it.
struct KdsTechCardRow {
    int number = 0;
    QString name;
    bool semiFinished = false;
    QString unit;  // "—" when the recipe gives none
    QString gross; // kdsTechCardAmount
    QString net;

    bool operator==(const KdsTechCardRow &) const = default;
};

// The tech card: loads one product when opened and shows it read-only.
// Every load failure becomes the same message; closing drops a late answer.
class KdsTechCardController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(QString title READ title NOTIFY openChanged)
    // "loading", "error" or "loaded".
    Q_PROPERTY(QString body READ body NOTIFY stateChanged)
    // Empty unless the product gives an http or https address.
    Q_PROPERTY(QUrl photoUrl READ photoUrl NOTIFY stateChanged)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY stateChanged)
    // Each row: {number, name, semiFinished, unit, gross, net}.
    Q_PROPERTY(QVariantList rows READ rowItems NOTIFY stateChanged)
    // "", "kds_tech_card_no_recipe" or "kds_tech_card_recipe_empty".
    Q_PROPERTY(QString recipeMessageKey READ recipeMessageKey NOTIFY stateChanged)
    Q_PROPERTY(QString description READ description NOTIFY stateChanged)
    Q_PROPERTY(bool hasDescription READ hasDescription NOTIFY stateChanged)
public:
    explicit KdsTechCardController(QObject *parent = nullptr);
    ~KdsTechCardController() override;

    void attach(AppContainer *container);
    void classBegin() override {}
    void componentComplete() override;

    // Opens for the line's product and starts the one load of this opening.
    Q_INVOKABLE void openFor(const QString &productName, const QString &productId);
    Q_INVOKABLE void close();

    bool isOpen() const { return m_open; }
    QString title() const { return m_title; }
    QString body() const;
    QUrl photoUrl() const;
    bool hasPhoto() const { return !photoUrl().isEmpty(); }
    QList<KdsTechCardRow> rows() const;
    QVariantList rowItems() const;
    QString recipeMessageKey() const;
    QString description() const;
    bool hasDescription() const { return !description().isEmpty(); }
    bool isLoading() const { return m_open && !m_product && !m_failed; }
    bool hasFailed() const { return m_failed; }

    // Only complete web addresses are fetched; a file, resource or embedded
    // address would read local data on the display's behalf.
    static QUrl photoAddress(const std::optional<QString> &image);

Q_SIGNALS:
    void openChanged();
    void stateChanged();

private:
    QPointer<AppContainer> m_container;
    bool m_open = false;
    QString m_title;
    std::optional<KdsProductDto> m_product;
    bool m_failed = false;
    // Tells a late answer from the current opening's.
    quint64 m_generation = 0;
};
