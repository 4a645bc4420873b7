#pragma once

#include <QLoggingCategory>

// The simulator's own logger, "pos_sim".
Q_DECLARE_LOGGING_CATEGORY(lcPosSim)
