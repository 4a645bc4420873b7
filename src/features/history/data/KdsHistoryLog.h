#pragma once

#include <QLoggingCategory>

// "kds.history": the speed-of-service history.
Q_DECLARE_LOGGING_CATEGORY(lcHistory)
