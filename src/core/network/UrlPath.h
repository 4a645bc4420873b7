#pragma once

#include <QString>

// Percent-encodes a value as exactly one URL path segment: "/", "?", "#", "%"
// and dots are encoded, so an id can never reach another endpoint.
QString urlPathSegment(const QString &value);
