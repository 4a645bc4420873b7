#pragma once

// Start-up by phase, for bench/startup: with "kds.timing" on, each phase is
// logged as "kds.timing: phase <monotonic ns> <name>". The phases before the
// log is installed are kept and logged by flush(), which every later mark
// follows at once.
namespace StartupTrace {

void mark(const char *phase);
void flush();

} // namespace StartupTrace
