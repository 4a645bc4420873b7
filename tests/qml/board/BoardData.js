.pragma library

// Wire answers of the kitchen feed for the board tests. Times are given by
// the fixture's fake clock.

function line(id, opts) {
    const o = opts || {}
    const q = o.quantity !== undefined ? o.quantity : 1
    const l = {
        id: id,
        productId: "p-" + id,
        productName: o.name || ("Dish " + id),
        quantity: q,
        orderedQuantity: o.orderedQuantity !== undefined ? o.orderedQuantity : q,
        readyQuantity: o.readyQuantity || 0,
        itemStatus: o.status || "PENDING",
        unit: o.unit || "pcs",
        amount: o.amount !== undefined ? o.amount : q,
        routing: o.routing || "mine",
        kdsGroupIds: ["hot"],
        takeaway: !!o.takeaway
    }
    for (const k of ["firedAt", "notes", "comboName", "comboInstanceId", "modifiers"])
        if (o[k] !== undefined)
            l[k] = o[k]
    return l
}

function order(id, number, items, opts) {
    const o = opts || {}
    const r = {
        id: id,
        orderNumber: String(number),
        status: o.status || "NEW",
        orderType: o.orderType || "DINE_IN",
        source: o.source || "OWN",
        createdAt: o.firedAt,
        firedAt: o.firedAt,
        items: items,
        frozen: !!o.frozen,
        paid: !!o.paid,
        stop: !!o.stop,
        cancellations: o.cancellations || []
    }
    for (const k of ["label", "tableNumber", "placeName", "customerName", "waiterName", "guestCount", "notes", "stopReason"])
        if (o[k] !== undefined)
            r[k] = o[k]
    return r
}

function feed(now, orders) {
    return { serverTime: now, targets: { dineIn: 20, takeaway: 20, delivery: 20 }, orders: orders }
}
