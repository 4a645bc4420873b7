#include "TestSupport.h"

#include <QDir>

namespace TestSupport {

QString sourceDir()
{
    const QByteArray env = qgetenv("KDS_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(env);
}

} // namespace TestSupport
