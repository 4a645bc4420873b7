#pragma once

#include "SimReply.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// What a venue's POS knows before any order: stations, the menu (products
// with recipes and photos, set menus), staff with their PINs, the kitchen's
// targets and the orders open when it starts. Read from the fixture JSON and
// never changed by the kitchen; the answers built only from it are here.
class SimFixture {
public:
    // Takes a fixture (JSON text); on failure keeps the current one.
    bool load(const QByteArray &json, QString *error = nullptr);

    const QJsonObject &json() const { return m_json; }
    // The product as the fixture writes it; empty when unknown.
    QJsonObject productSpec(const QString &productId) const { return m_products.value(productId); }
    bool hasProduct(const QString &productId) const { return m_products.contains(productId); }
    // The set menu as the fixture writes it; empty when unknown.
    QJsonObject combo(const QString &comboId) const { return m_combos.value(comboId); }
    bool hasCombo(const QString &comboId) const { return m_combos.contains(comboId); }
    QJsonObject targets() const { return m_json.value(QLatin1String("targets")).toObject(); }
    QJsonArray openingOrders() const { return m_json.value(QLatin1String("orders")).toArray(); }

    // Kitchen API answers. baseUrl builds photo addresses.
    SimReply groups() const;
    SimReply employees() const;
    SimReply verifyPin(const QJsonValue &body) const;
    SimReply product(const QString &productId, const QString &baseUrl) const;
    SimReply productImage(const QString &productId) const;

private:
    QJsonObject m_json;
    QHash<QString, QJsonObject> m_products;
    QHash<QString, QJsonObject> m_combos;
};

// The built-in fixture, compiled in as a resource.
QByteArray simBuiltInFixture();
