#include "app/RunKorvid.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include <exception>

void nameApplication() { QCoreApplication::setApplicationName(QStringLiteral("VX32")); }

int runKorvid(const QStringList& arguments, TForm1Services services) {
    try {
        TForm1 form(arguments, std::move(services));
        // Start-up may have ended the program already: a configuration
        // file that cannot be read, or the instance limit handled while a
        // start-up question was open (its quit went to the question's loop).
        if (form.terminateRequested() || form.exitRequested()) return form.exitStatus();
        // Centred on the screen at first show; a second instance a little
        // below and to the right of the first.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            form.move(form.firstPosition(screen->availableGeometry()));
        form.show();
        form.activateWindow();
        const int status = QApplication::exec();
        // The instance limit is met in the event loop: its exit is no
        // operator's.
        return form.exitStatus() != 0 ? form.exitStatus() : status;
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("VX32"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("VX32"), QStringLiteral("Unknown error"));
    }
    return 1;
}
