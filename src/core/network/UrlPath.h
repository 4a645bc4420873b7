#pragma once

#include <QString>

// Percent-encodes a value as exactly one URL path segment ("/", "?", "#", "%"
// and the rest of the reserved set are encoded), so an id can never reach
// another endpoint. A value of "." or ".." cannot be written as a segment at
// all (QUrl decodes "%2E"); ApiClient refuses such paths.
QString urlPathSegment(const QString &value);

// Whether a path holds a "." or ".." segment, which servers resolve.
bool urlPathHasDotSegment(const QString &path);
