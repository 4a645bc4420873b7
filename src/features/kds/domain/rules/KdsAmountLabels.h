#pragma once

#include <QString>

// Amount texts of the kitchen screens. The decimal separator is always ".",
// whatever the language: cooks read weights the same way on every display.

// Whole numbers below one thousand million without decimals; anything else to
// the nearest thousandth with trailing zeros and a trailing point trimmed.
QString formatKdsAmount(double amount);

// Text before a line's name: "0.35 kg" for weighed lines, "2×" otherwise.
QString kdsQuantityPrefix(const QString &unit, double amount);

// Text of a card line's quantity square; empty for a single counted portion.
QString kdsQuantitySquare(const QString &unit, double amount);

// Amount with its unit word for cancellations: "2 ta", "0.5 kg". The unit
// words stay the same in every language.
QString kdsAmountLabel(const QString &unit, double amount);

// Norms on the tech card: a whole number never gets decimals, however large.
QString kdsTechCardAmount(double amount);
