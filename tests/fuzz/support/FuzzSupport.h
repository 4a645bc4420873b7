#pragma once

#include "core/network/ApiClient.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// What every fuzzer needs around the reader it drives.
namespace Fuzz {

// The fuzzer's bytes as Qt takes them (a copy: Qt may keep what it gets).
QByteArray bytes(const uint8_t *data, size_t size);

// Drops every log record: readers log each rejected input, and a fuzzer
// feeds thousands a second.
void silenceLogs();

// An answer exactly as ApiClient hands it on: status, raw body, decoded body.
ApiResponse answer(int status, const QByteArray &raw);

// How ApiClient fails an exchange whose answer has a status of 500 or more.
ApiError serverError(const ApiResponse &response);

// The statuses every answer reader is driven with: success, the refusals a
// POS server gives, and server errors (which arrive as ApiError).
inline constexpr int kStatuses[] = {200, 401, 409, 503};

} // namespace Fuzz
