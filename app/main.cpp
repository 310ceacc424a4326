// Korvid: the entry point. Makes the application, builds the main window
// (whose construction assembles the whole session), runs the event loop,
// and shows any exception that escapes in a standard error box.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include <exception>

#include "app/Form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VX32"));
    QApplication::setApplicationDisplayName(QStringLiteral("VX32"));
    try {
        TForm1 form(QApplication::arguments().mid(1));
        if (form.terminateRequested()) return 0;
        // Centred on the screen at first show.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
        }
        form.show();
        form.activateWindow();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("VX32"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("VX32"), QStringLiteral("Unknown error"));
    }
    return 0;
}
