// runKorvid: the program's run once the application object exists. Builds
// the main window (whose construction assembles the whole session), shows
// it centred and runs the event loop until the operator exits; shows any
// exception that escapes in a standard error box. Returns the exit status:
// that of the event loop after the operator's exit (0), 1 when start-up
// ended the program (TForm1::exitStatus) or an exception escaped.
#pragma once

#include <QStringList>

#include "app/Form1.h"

int runKorvid(const QStringList& arguments, TForm1Services services = {});

// Names the application "VX32". No display name is set: the desktop would
// add it to every caption, and the captions are the program's own.
void nameApplication();
