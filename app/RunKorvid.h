// runKorvid: the program's run once the application object exists. Builds
// the main window (whose construction assembles the whole session), shows
// it centred and runs the event loop until the operator exits; shows any
// exception that escapes in a standard error box. Returns the exit code.
#pragma once

#include <QStringList>

#include "app/Form1.h"

int runKorvid(const QStringList& arguments, TForm1Services services = {});
