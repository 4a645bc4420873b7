/*
 * Defines the simulator's logging category, which drops debug messages by default.
 */
#include "SimLog.h"

Q_LOGGING_CATEGORY(lcPosSim, "pos_sim", QtInfoMsg)
