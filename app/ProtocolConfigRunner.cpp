#include "app/ProtocolConfigRunner.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QFont>
#include <QFontDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

#include "app/Language.h"
#include "app/ProtocolConfigForm.h"
#include "auxports/Aux.h"
#include "core/Globals.h"
#include "core/IniKeys.h"
#include "platform/PrintService.h"
#include "platform/qt/QtPrintService.h"
#include "screen/EScreen.h"

namespace {

// The Re-Print file dialog: a spool file of the print folder. Its columns
// (name, size, type, date) read whole: once a folder is read they take the
// width of their texts, and the dialog widens to show them all, within the
// screen. The empty text when cancelled.
QString chooseReprintFile(QWidget* owner, const QString& title, const QString& folder) {
    QFileDialog files(owner, title, folder, QStringLiteral("*.txt"));
    files.setFileMode(QFileDialog::ExistingFile);
    auto* view = files.findChild<QTreeView*>();
    auto* model = files.findChild<QFileSystemModel*>();
    if (view && model) {  // none in a dialog of the system's own
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &files, [&files, view] {
            for (int column = 0; column < view->header()->count(); ++column)
                view->resizeColumnToContents(column);
            const int missing = view->header()->length() - view->viewport()->width();
            if (missing <= 0) return;
            const int room = files.screen() ? files.screen()->availableGeometry().width()
                                            : files.width() + missing;
            files.resize(std::min(files.width() + missing, std::max(room, files.width())), files.height());
        });
    }
    if (files.exec() != QDialog::Accepted) return {};
    return files.selectedFiles().value(0);
}

}  // namespace

void TProtocolConfigRunner::run(TMacros& macros, TAux& aux, TEScreen& screen, PrintService* printing,
                                QtPrintService* own) {
    // The dialog stays on top: the boxes and dialogs it opens belong to it,
    // or they would stand behind it.
    QWidget* owner = nullptr;
    TprotocolConfigForm::Services services;
    services.text = [this](int id) { return qs(loadStr(id)); };
    services.fromAnsi = [this](const std::string& text) { return qs(text); };
    services.toAnsi = [this](const QString& text) { return ansi(text); };
    services.macros = &macros;
    services.currentLocale = hooks_.language->locale();
    services.defaultLocale = hooks_.language->defaultLocale();
    services.loadLocale = [this](const std::string& locale) { return reloadLanguage(locale); };
    services.defaultLocaleSaved = [this](const std::string& locale) {
        hooks_.language->setDefaultLocale(locale);
    };
    services.applyBrightness = [&screen](int brightness) {
        screen.applyBrightness(brightness);
        screen.invalidateAll();
    };
    services.message = [this, &owner](const QString& text, const QString& caption) {
        hooks_.message(ansi(text), ansi(caption), owner);
    };
    services.auxNamesChanged = [&aux] { aux.initAuxNames(); };
    if (printing) {
        services.hasPrinter = [printing] { return !printing->printers().empty(); };
        // A port's printer font: fixed-pitch faces, kept with the port.
        services.choosePortFont = [this, &aux, &owner](int port) {
            const PrinterFont current = aux.getPortFont(port);
            bool ok = false;
            const QFont chosen = QFontDialog::getFont(
                &ok, QFont(QString::fromStdString(current.name), current.size), owner, QString(),
                QFontDialog::MonospacedFonts);
            if (!ok) return false;
            PrinterFont font{chosen.family().toStdString(),
                             chosen.pointSize() > 0 ? chosen.pointSize() : current.size};
            aux.setPortFont(port, font);
            IniChanges changes;
            changes.write(inikey::auxFontname.at(port), font.name);
            changes.write(inikey::auxFontsize.at(port), font.size);
            IniFile(globals_->iniPath).apply(changes);
            return true;
        };
        services.reprint = [this, &aux, &owner](int port) {
            // Named after the button, without its key.
            const QString title = qs(loadStr(14027)).remove(QLatin1Char('&'));
            const QString file = chooseReprintFile(owner, title, QString::fromStdString(aux.printFolder()));
            if (!file.isEmpty()) aux.reprint(port, file.toLocal8Bit().toStdString());
        };
        services.presetPrintConfig = [&aux](int port, const std::string& name) {
            return aux.presetPrintConfig(port, name);
        };
    }
    TprotocolConfigForm dialog(globals_->iniPath, std::move(services), hooks_.parent);
    owner = &dialog;
    // The print, save and preview windows of Preset and Re-Print too.
    QWidget* printOwner = own ? own->parentWindow() : nullptr;
    if (own) own->setParentWindow(&dialog);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.exec();
    if (own) own->setParentWindow(printOwner);
}
