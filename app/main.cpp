// Korvid: the entry point. Makes the application object, named "VX32",
// and runs the program (runKorvid).
#include <QApplication>

#include "app/RunKorvid.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    nameApplication();
    return runKorvid(QApplication::arguments().mid(1));
}
