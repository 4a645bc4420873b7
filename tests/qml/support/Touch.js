.pragma library

// Finger gestures for Qt Quick tests, sent as touch events the way a
// kitchen's touch screen sends them (not as mouse events). `test` is the
// TestCase; points are in `item`'s coordinates, its centre when left out.
// Finger 0 is the cook's; finger 1 a second one landing meanwhile (a
// sleeve, a palm).
//
//     import "../support/Touch.js" as Touch
//     Touch.tap(testCase, findChild(screen, "kds-line-a"))

function _x(item, x) { return x === undefined ? item.width / 2 : x }
function _y(item, y) { return y === undefined ? item.height / 2 : y }

// A finger lands where the item is drawn: an item placed by a positioner
// or a layout (a card's rows, a dialog's tiles) stands where it belongs only
// once their polish ran, so the gestures wait for it first.
function settle(test, item) {
    test.tryVerify(() => {
        for (let p = item; p; p = p.parent) {
            if (test.isPolishScheduled(p))
                return false
        }
        return true
    }, 3000, "the item never settled in its place")
}

// One finger down and up on the spot.
function tap(test, item, x, y) {
    settle(test, item)
    const s = test.touchEvent(item)
    s.press(0, item, _x(item, x), _y(item, y)).commit()
    s.release(0, item, _x(item, x), _y(item, y)).commit()
}

// Two taps in quick succession, as a double tap.
function doubleTap(test, item, x, y) {
    settle(test, item)
    for (let n = 0; n < 2; ++n) {
        const s = test.touchEvent(item)
        s.press(0, item, _x(item, x), _y(item, y)).commit()
        s.release(0, item, _x(item, x), _y(item, y)).commit()
    }
}

// A finger held down until `until()` holds (polled, as a long press takes
// the toolkit's own time), then lifted. False when it never held.
function hold(test, item, until, timeout) {
    settle(test, item)
    const s = test.touchEvent(item)
    s.press(0, item, _x(item), _y(item)).commit()
    const held = _waitFor(test, until, timeout)
    s.release(0, item, _x(item), _y(item)).commit()
    return held
}

// Finger 0 goes down on `item`; while it is down finger 1 lands on `other`,
// moves `otherMove` pixels down (0 for a touch that stays) and is lifted;
// finger 0 stays down until `until()` holds (or at once when until is
// null) and is lifted. False when until never held.
function withSecondFinger(test, item, other, otherMove, until, timeout) {
    settle(test, item)
    settle(test, other)
    const s = test.touchEvent(item)
    const x = _x(item)
    const y = _y(item)
    s.press(0, item, x, y).commit()
    s.stationary(0).press(1, other, _x(other), _y(other)).commit()
    let oy = _y(other)
    for (let step = 0; step < 5 && otherMove; ++step) {
        oy += otherMove / 5
        s.stationary(0).move(1, other, _x(other), oy).commit()
    }
    s.stationary(0).release(1, other, _x(other), oy).commit()
    const held = until ? _waitFor(test, until, timeout) : true
    s.release(0, item, x, y).commit()
    return held
}

// A finger drawn `dy` pixels down (negative: up) across `item` in `steps`
// moves a frame apart, then lifted: a flick. The frames are the gesture's
// own pace: a view measures a finger's speed by the events' times, and
// moves that all arrive at once are no drag at all.
function flick(test, item, dy, steps) {
    settle(test, item)
    const s = test.touchEvent(item)
    const x = _x(item)
    let y = _y(item)
    const n = steps || 8
    s.press(0, item, x, y).commit()
    for (let step = 0; step < n; ++step) {
        y += dy / n
        test.wait(16)
        s.move(0, item, x, y).commit()
    }
    s.release(0, item, x, y).commit()
}

// Polls as tryVerify does, but leaves the failing to the caller, so that a
// finger is never left down on the screen for the next test.
function _waitFor(test, until, timeout) {
    const limit = timeout || 5000
    for (let waited = 0; !until() && waited < limit; waited += 20)
        test.wait(20)
    return !!until()
}
