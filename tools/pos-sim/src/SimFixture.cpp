/*
 * Keeps the parsed fixture and builds from it the answers that need no order: stations, staff, the
 * PIN check, a product and its picture. load() checks the JSON and fills the two lookup tables by
 * id; the answer methods then only read. Lists are walked in the stored JSON so they keep the
 * fixture's order, while single products come from the table. Before a successful load the lists
 * are empty and a product is answered with a 404.
 */
#include "SimFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QList>

QByteArray simBuiltInFixture()
{
    // An empty result stands for a resource that could not be opened; load() then refuses it as
    // not being JSON.
    QFile file(QStringLiteral(":/pos-sim/kitchen.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool SimFixture::load(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Gives every refusal the same way out: the reason is written only if the caller passed a
    // place for it, and the result is false.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("fixture is not JSON: ") + parseError.errorString());
    if (!doc.isObject())
        return fail(QStringLiteral("fixture must be a JSON object"));
    const QJsonObject root = doc.object();
    // These three must be present as arrays, though they may be empty. Other parts, such as
    // "combos", "targets" and "orders", may be missing and then read as empty.
    for (const char *key : {"groups", "products", "employees"})
        if (!root.value(QLatin1String(key)).isArray())
            return fail(QStringLiteral("fixture needs an array \"%1\"").arg(QLatin1String(key)));
    // The tables are built in locals and stored only after the last check, so a product without an
    // id in the middle of the list leaves the old fixture whole. Of two products with the same id
    // the later one wins in the table, while the JSON array keeps both.
    QHash<QString, QJsonObject> products;
    for (const QJsonValue &p : root.value(QLatin1String("products")).toArray()) {
        const QString id = p.toObject().value(QLatin1String("id")).toString();
        if (id.isEmpty())
            return fail(QStringLiteral("every product needs an \"id\""));
        products.insert(id, p.toObject());
    }
    QHash<QString, QJsonObject> combos;
    for (const QJsonValue &c : root.value(QLatin1String("combos")).toArray())
        combos.insert(c.toObject().value(QLatin1String("id")).toString(), c.toObject());
    m_json = root;
    m_products = products;
    m_combos = combos;
    return true;
}

SimReply SimFixture::groups() const
{
    QJsonArray result;
    for (const QJsonValue &g : m_json.value(QLatin1String("groups")).toArray()) {
        const QJsonObject o = g.toObject();
        // Copies just these three fields, so whatever else the fixture notes about a group stays
        // inside. A field the fixture lacks is left out of the answer, because inserting an
        // undefined value adds no key.
        result.append(QJsonObject{{QStringLiteral("id"), o.value(QLatin1String("id"))},
                                  {QStringLiteral("name"), o.value(QLatin1String("name"))},
                                  {QStringLiteral("color"), o.value(QLatin1String("color"))}});
    }
    return SimReply::json(result);
}

SimReply SimFixture::employees() const
{
    QJsonArray result;
    for (const QJsonValue &e : m_json.value(QLatin1String("employees")).toArray()) {
        // Inactive staff are listed too, marked by isActive; someone without that field counts as
        // active. An avatar that is not a string becomes null.
        const QJsonObject o = e.toObject();
        // Only the public face of an employee; the PIN material never leaves.
        result.append(QJsonObject{{QStringLiteral("id"), o.value(QLatin1String("id"))},
                                  {QStringLiteral("name"), o.value(QLatin1String("name"))},
                                  {QStringLiteral("role"), o.value(QLatin1String("role"))},
                                  {QStringLiteral("avatar"), o.value(QLatin1String("avatar")).isString()
                                       ? o.value(QLatin1String("avatar")) : QJsonValue()},
                                  {QStringLiteral("isActive"), o.value(QLatin1String("isActive")).toBool(true)}});
    }
    return SimReply::json(result);
}

// Finds the employee by hashing the PIN with each candidate's own salt. Without an employeeId all
// active staff are tried, so two people sharing a PIN give a 409; the till can then ask again with
// the chosen employeeId, which narrows the search to that person.
SimReply SimFixture::verifyPin(const QJsonValue &body) const
{
    const QJsonObject request = body.toObject();
    if (!body.isObject() || !request.value(QLatin1String("pin")).isString())
        return SimReply::error(400, QStringLiteral("\"pin\" matni kerak"), QStringLiteral("bad_request"));
    const QString pin = request.value(QLatin1String("pin")).toString();
    const QJsonValue wanted = request.value(QLatin1String("employeeId"));
    // Null counts as not given, the same as a missing field; only another type is refused.
    if (!wanted.isUndefined() && !wanted.isNull() && !wanted.isString())
        return SimReply::error(400, QStringLiteral("\"employeeId\" matn bo'lishi kerak"), QStringLiteral("bad_request"));

    QList<QJsonObject> matches;
    for (const QJsonValue &e : m_json.value(QLatin1String("employees")).toArray()) {
        const QJsonObject o = e.toObject();
        if (!o.value(QLatin1String("isActive")).toBool(true))
            continue;
        if (wanted.isString() && o.value(QLatin1String("id")).toString() != wanted.toString())
            continue;
        // The hashed text is salt, colon, PIN: salt "ab" and PIN "1234" give "ab:1234". toHex()
        // writes lower case and the comparison is exact, so pinSha256 must be stored as lower-case
        // hex.
        const QByteArray salted = (o.value(QLatin1String("pinSalt")).toString() + QLatin1Char(':') + pin).toUtf8();
        const QByteArray hash = QCryptographicHash::hash(salted, QCryptographicHash::Sha256).toHex();
        if (hash == o.value(QLatin1String("pinSha256")).toString().toLatin1())
            matches.append(o);
    }
    // An unknown or inactive employeeId ends here as well, with the same 401 as a wrong PIN.
    if (matches.isEmpty())
        return SimReply::error(401, QStringLiteral("PIN noto'g'ri"), QStringLiteral("pin_invalid"));
    if (matches.size() > 1)
        return SimReply::error(409, QStringLiteral("Bu PIN bir nechta xodimga tegishli: ismingizni tanlang"),
                               QStringLiteral("pin_ambiguous"));
    const QJsonObject e = matches.first();
    return SimReply::json(QJsonObject{
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), e.value(QLatin1String("id"))},
                                             {QStringLiteral("name"), e.value(QLatin1String("name"))},
                                             {QStringLiteral("role"), e.value(QLatin1String("role"))},
                                             {QStringLiteral("avatar"), QJsonValue()},
                                             {QStringLiteral("isActive"), true}}}});
}

SimReply SimFixture::product(const QString &productId, const QString &baseUrl) const
{
    if (!m_products.contains(productId))
        return SimReply::error(404, QStringLiteral("Mahsulot topilmadi"), QStringLiteral("not_found"));
    const QJsonObject p = m_products.value(productId);
    // An image written in the fixture wins. Otherwise a product with "photo" set gets an address
    // under baseUrl, such as baseUrl + "/media/products/p1.svg" for id p1. With neither, the value
    // stays null.
    QJsonValue image;
    if (p.value(QLatin1String("image")).isString())
        image = p.value(QLatin1String("image"));
    else if (p.value(QLatin1String("photo")).toBool())
        image = baseUrl + QStringLiteral("/media/products/") + productId + QStringLiteral(".svg");
    QJsonObject result{
        {QStringLiteral("id"), productId},
        {QStringLiteral("name"), p.value(QLatin1String("name"))},
        {QStringLiteral("description"), p.value(QLatin1String("description")).isString()
             ? p.value(QLatin1String("description")) : QJsonValue()},
        {QStringLiteral("image"), image},
        {QStringLiteral("kdsGroupIds"), QJsonArray{p.value(QLatin1String("groupId"))}},
        {QStringLiteral("recipe"), p.value(QLatin1String("recipe")).isObject() ? p.value(QLatin1String("recipe")) : QJsonValue()},
    };
    return SimReply::json(result);
}

SimReply SimFixture::productImage(const QString &productId) const
{
    const QJsonObject p = m_products.value(productId);
    // An unknown id gives an empty object, so one test covers both an unknown product and one
    // without a drawn photo.
    if (p.isEmpty() || !p.value(QLatin1String("photo")).toBool())
        return SimReply::error(404, QStringLiteral("Rasm topilmadi"), QStringLiteral("not_found"));
    // This colour stays when the product's group is not found or has no colour: toString(color)
    // falls back to the value already held.
    QString color = QStringLiteral("#38A169");
    for (const QJsonValue &g : m_json.value(QLatin1String("groups")).toArray())
        if (g.toObject().value(QLatin1String("id")) == p.value(QLatin1String("groupId")))
            color = g.toObject().value(QLatin1String("color")).toString(color);
    // The name goes into XML text, where a bare & or < would break the picture.
    QString name = p.value(QLatin1String("name")).toString().toHtmlEscaped();
    // Both values go into one arg() call, so a name that itself contains "%1" is not filled in a
    // second time.
    const QString svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"400\" viewBox=\"0 0 640 400\">"
        "<rect width=\"640\" height=\"400\" fill=\"#F7FAFC\"/>"
        "<circle cx=\"320\" cy=\"180\" r=\"130\" fill=\"#FFFFFF\" stroke=\"%1\" stroke-width=\"14\"/>"
        "<circle cx=\"320\" cy=\"180\" r=\"86\" fill=\"%1\" fill-opacity=\"0.35\"/>"
        "<text x=\"320\" y=\"370\" font-family=\"DejaVu Sans\" font-size=\"34\" text-anchor=\"middle\" fill=\"#2D3748\">%2</text>"
        "</svg>").arg(color, name);
    SimReply reply;
    reply.raw = svg.toUtf8();
    reply.contentType = "image/svg+xml";
    return reply;
}
