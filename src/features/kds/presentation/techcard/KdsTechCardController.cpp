/*
 * Runs the tech card through its life: opening resets it and starts one load, the answer fills in
 * either a product or a failure, and closing empties it. The view's texts, photo address and rows
 * are computed on demand from that product, so stateChanged is enough to refresh them all. A
 * generation number, raised by each opening and each close, decides whether an arriving answer
 * still counts.
 */
#include "KdsTechCardController.h"

#include "core/async/Futures.h"
#include "core/providers/AppContainer.h"
#include "features/kds/data/KdsRepository.h"
#include "features/kds/domain/rules/KdsAmountLabels.h"

#include <QQmlEngine>

KdsTechCardController::KdsTechCardController(QObject *parent) : QObject(parent) {}

KdsTechCardController::~KdsTechCardController() = default;

void KdsTechCardController::attach(AppContainer *container)
{
    m_container = container;
}

void KdsTechCardController::componentComplete()
{
    // A container attached beforehand is kept; the QML engine is asked only when there is none.
    if (!m_container)
        attach(AppContainer::of(qmlEngine(this)));
}

void KdsTechCardController::openFor(const QString &productName, const QString &productId)
{
    // Captured by the callback below. If A is opened as 1 and B as 2, A's late answer finds 1
    // against 2 and is dropped.
    const quint64 generation = ++m_generation;
    m_open = true;
    m_title = productName;
    m_product.reset();
    m_failed = false;
    Q_EMIT openChanged();
    Q_EMIT stateChanged();

    QFuture<KdsProductDto> load;
    try {
        if (!m_container)
            throw StateError(QStringLiteral("no application container"));
        // Whatever is thrown before a future exists, a missing container included, becomes a
        // failed future, so the callback below is the one place that handles failures.
        load = m_container->read(kdsRepositoryProvider)->fetchProduct(productId);
    } catch (...) {
        Completer<KdsProductDto> failed;
        failed.fail(std::current_exception());
        load = failed.future();
    }
    whenDone(load, this, [this, generation](QFuture<KdsProductDto> finished) {
        if (generation != m_generation || !m_open)
            return;
        try {
            // result() rethrows the load's exception, which leaves m_product empty.
            m_product = finished.result();
        } catch (...) {
            // The cook gets one message whatever went wrong; the cause is not theirs to read.
            m_failed = true;
        }
        Q_EMIT stateChanged();
    });
}

void KdsTechCardController::close()
{
    // Raised even when the card is already closed, which is harmless as no answer is awaited then.
    ++m_generation;
    if (!m_open)
        return;
    m_open = false;
    m_product.reset();
    m_failed = false;
    Q_EMIT openChanged();
    Q_EMIT stateChanged();
}

QString KdsTechCardController::body() const
{
    if (m_failed)
        return QStringLiteral("error");
    // Also "loading" while closed, since closing clears both the product and the failure.
    return m_product ? QStringLiteral("loaded") : QStringLiteral("loading");
}

QUrl KdsTechCardController::photoAddress(const std::optional<QString> &image)
{
    if (!image)
        return {};
    const QString text = image->trimmed();
    if (text.isEmpty())
        return {};
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A relative path such as "/img/a.png" has no scheme and gives an empty address; "HTTPS"
    // passes because the scheme is lowered first.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    return url;
}

QUrl KdsTechCardController::photoUrl() const
{
    return m_product ? photoAddress(m_product->image) : QUrl();
}

QList<KdsTechCardRow> KdsTechCardController::rows() const
{
    QList<KdsTechCardRow> out;
    if (!m_product || !m_product->recipe)
        return out;
    int number = 0;
    for (const KdsRecipeItemDto &item : m_product->recipe->items) {
        out.append(KdsTechCardRow{
            ++number,
            item.name,
            item.semiFinished,
            item.uom && !item.uom->trimmed().isEmpty() ? item.uom->trimmed() : QStringLiteral("—"),
            kdsTechCardAmount(item.grossQuantity),
            kdsTechCardAmount(item.netQuantity),
        });
    }
    return out;
}

QVariantList KdsTechCardController::rowItems() const
{
    QVariantList out;
    for (const KdsTechCardRow &row : rows()) {
        out.append(QVariantMap{
            {QStringLiteral("number"), row.number},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("semiFinished"), row.semiFinished},
            {QStringLiteral("unit"), row.unit},
            {QStringLiteral("gross"), row.gross},
            {QStringLiteral("net"), row.net},
        });
    }
    return out;
}

QString KdsTechCardController::recipeMessageKey() const
{
    // Empty while loading or after a failure, so a missing recipe is reported only for a product
    // that did load.
    if (!m_product)
        return {};
    if (!m_product->recipe)
        return QStringLiteral("kds_tech_card_no_recipe");
    if (m_product->recipe->items.isEmpty())
        return QStringLiteral("kds_tech_card_recipe_empty");
    return {};
}

QString KdsTechCardController::description() const
{
    if (!m_product || !m_product->description)
        return {};
    return m_product->description->trimmed();
}
