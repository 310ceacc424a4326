// dialogshot: draws every page of the two configuration dialogs and the
// question before a program the host asked for starts, with the English
// texts of Korvid.ENU and a sample configuration, into PNG files for the
// manual. Runs without a display (QT_QPA_PLATFORM=offscreen).
//
//   dialogshot LANGUAGE_FILE OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <memory>

#include "app/Form3.h"
#include "app/ProgramConsentDialog.h"
#include "app/ProtocolConfigForm.h"
#include "core/Globals.h"
#include "core/StringTable.h"
#include "macros/Macros.h"

namespace {

const char* const kSample =
    "[default]\nhostnum=1\nautoconnect=1\nreconnect=1\ninstancelimit=2\ntracelevel=2\n"
    "[hosts]\ncount=2\nhostname0=localhost\nhostport0=23\nhostname1=orders.example.com\nhostport1=2323\n"
    "[Aux]\ncount=2\nName0=LABELS\nName1=REPORTS\ncleanupdays=5\ndefaultprinter=1\n"
    "[exeprog]\npolicy=ask\nallow0=xclock\nallow1=viewer *.pdf\n";

// Saves each page of the dialog's tab control as NAME-N.png.
bool shoot(QDialog& dialog, QTabWidget* pages, const QString& folder, const QString& name) {
    // Sizing once, before the loop, gives every page the same dialog size, taken from the page
    // shown at that moment.
    dialog.adjustSize();
    bool ok = true;
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        // Showing the dialog and then processing events lets the page switch and layout take
        // effect before grab() renders it, so each file shows the page just selected.
        dialog.show();
        QApplication::processEvents();
        // The first arg() fills %1 and %2, the second fills %3; for folder "out", name "settings"
        // and i = 0 this gives out/settings-1.png.
        const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(i + 1);
        // A failed save is reported but does not stop the loop: the remaining pages are still
        // written and only the result turns false.
        if (!dialog.grab().save(file)) {
            std::fprintf(stderr, "dialogshot: cannot write %s\n", qPrintable(file));
            ok = false;
        }
    }
    // Hiding leaves the dialog as it was before, so the next dialog is shot on its own.
    dialog.hide();
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    // QApplication takes argc by reference and removes the arguments Qt handles itself, so the
    // count is checked only after it is built.
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: dialogshot LANGUAGE_FILE OUTPUT_FOLDER\n");
        return 2;
    }
    TStringTable texts;
    if (!texts.load(argv[1])) {
        std::fprintf(stderr, "dialogshot: cannot read %s\n", argv[1]);
        return 1;
    }
    // The temporary folder and the Korvid.ini written into it are removed when main returns, after
    // every dialog has been drawn.
    QTemporaryDir temp;
    const std::string ini = QDir(temp.path()).filePath(QStringLiteral("Korvid.ini")).toStdString();
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before the first dialog reads it.
    std::ofstream(ini, std::ios::binary) << kSample;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);
    // The lambda holds texts by reference; texts is declared before both dialogs and the question,
    // so it outlives all of them.
    auto text = [&texts](int id) { return QString::fromLatin1(texts.get(id).c_str()); };

    TForm3::Services settingsServices;
    settingsServices.text = text;
    TForm3 settings(ini, CanvasFont{}, settingsServices);
    bool ok = shoot(settings, settings.PageControl1, folder, QStringLiteral("settings"));

    TGlobals globals;
    TMacros macros(globals);
    // The protocol form is given a macro set holding one macro, MAINMENU, defined and then ended
    // with nothing in it.
    macros.defineMacro("MAINMENU");
    macros.endMacro();
    TprotocolConfigForm::Services protocolServices;
    protocolServices.text = text;
    protocolServices.macros = &macros;
    TprotocolConfigForm protocol(ini, protocolServices);
    // Row 1 is the second entry of the list; it is selected before shooting so that the pages show
    // that entry.
    protocol.AuxPortList->setCurrentRow(1);
    // shoot is called before "&& ok" is tested, so the protocol pages are written even when a
    // settings page failed.
    ok = shoot(protocol, protocol.PageControl, folder, QStringLiteral("protocol-config")) && ok;

    // The question before a program the host asked for starts.
    std::unique_ptr<QMessageBox> question(
        TProgramConsentDialog::buildBox(nullptr, text, QStringLiteral("orders.example.com"),
                                        QStringLiteral("viewer"), QStringLiteral("report.pdf")));
    // Like the dialogs, the box is shown and events are processed before grab() renders it.
    question->show();
    QApplication::processEvents();
    const QString questionFile = folder + QStringLiteral("/exeprog-question.png");
    if (!question->grab().save(questionFile)) {
        std::fprintf(stderr, "dialogshot: cannot write %s\n", qPrintable(questionFile));
        ok = false;
    }
    // The exit code is 0 only when every PNG file was written.
    return ok ? 0 : 1;
}
