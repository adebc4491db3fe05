#pragma once

// "vorbel --headless": the call station without a window or display. Both call sources run as
// config.cfg says, every logged call is printed on standard output as one line, status texts
// and messages go to standard error, and SIGTERM/SIGINT end it with every file written.

#include "app/core/call_tracker.h"

#include <QString>
#include <QStringList>

// True when the switch is among the parameters after the program name.
bool HeadlessRequested(int argc, char* argv[]);

// The line printed for a logged call: date, time, direction, line, number, name and source,
// separated by tabs (the columns of the log, then where the call came from).
QString HeadlessCallLine(const LogRow& row, const QString& source);

// Runs until SIGTERM or SIGINT; the program's exit code.
int RunHeadless(int argc, char* argv[]);
