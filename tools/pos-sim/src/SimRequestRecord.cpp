/*
 * Finds a received header by name; the first of several wins.
 */
#include "SimRequestRecord.h"

QByteArray SimRequestRecord::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}
