#pragma once
// Runs a script off the GUI thread so that the window stays responsive: a
// box shows "Statement n of m" and its Cancel stops the running statement
// through the engine (an endless EXECUTE BLOCK included).

#include "db/script_processor.h"

#include <QString>

class QWidget;

// Connects the processor's connection on this thread, runs the script on
// another and returns when it has ended; the script's failure (a
// cancellation included) is raised here. The processor's `cancel()` may be
// called from the GUI thread meanwhile (the Cancel button does).
void runScriptWithProgress(QWidget* parent, db::ScriptProcessor& processor, const QString& what);
