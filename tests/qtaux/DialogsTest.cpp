// QtPrintService's modal dialogs, answered from the test as an operator
// would: the replace question, the print-to-file name, a cancelled print
// dialog and the preview callback.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include "Modal.h"
#include "core/TempDir.h"
#include "platform/qt/QtPrintService.h"

TEST(PrintDialogs, ReplaceQuestion) {
    QtPrintService printService;
    // Both answers are tried. The handler is armed before each askYesNo call, because that call
    // blocks until the box is answered.
    for (const bool yes : {true, false}) {
        std::string shown;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_TRUE(box);
            // Title and text are recorded together, which shows askYesNo takes the text first and
            // the title second.
            shown = box->windowTitle().toStdString() + ": " + box->text().toStdString();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(printService.askYesNo("Replace it?", "Replace File"), yes);
        EXPECT_EQ(shown, "Replace File: Replace it?");
    }
}

// inform must not return until the box is closed, so closed being true after the call shows the
// handler ran inside it.
TEST(PrintDialogs, InformWaitsForOk) {
    QtPrintService printService;
    bool closed = false;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text().toStdString(), "printer error");
        closed = true;
        box->accept();
    });
    printService.inform("printer error", "Printing");
    EXPECT_TRUE(closed);
}

TEST(PrintDialogs, SaveDialogGivesTheChosenFileOrNothing) {
    TempDir dir;
    QtPrintService printService;
    const std::string chosen = dir.file("chosen.txt");
    std::string title;
    // This handler answers only the first saveDialog call; the rejecting handler below is armed
    // separately for the second.
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle().toStdString();
        dialog->selectFile(QString::fromStdString(chosen));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(printService.saveDialog("Print to File:", dir.file("start.txt")), chosen);
    EXPECT_EQ(title, "Print to File:");
    whenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    // A rejected dialog gives no file at all, not an empty name.
    EXPECT_EQ(printService.saveDialog("Print to File:", dir.file("start.txt")), std::nullopt);
}

TEST(PrintDialogs, CancelledPrintDialog) {
    QtPrintService printService;
    whenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    // printDialog(false, "") cancelled reports accepted as false.
    EXPECT_FALSE(printService.printDialog(false, "").accepted);
}

TEST(PrintDialogs, PreviewGoesToTheApplicationsWindow) {
    QWidget window, dialog;
    QtPrintService printService(&window);
    // No previewer has been set yet at this point.
    EXPECT_EQ(printService.preview("report.txt"), PreviewAnswer::NotShown);  // no window: said so
    std::string shown;
    QWidget* over = nullptr;
    PreviewAnswer answer = PreviewAnswer::Cancel;
    // The previewer records the file and owner it was given and returns whatever answer currently
    // holds.
    printService.previewer = [&](const std::string& file, QWidget* owner) {
        shown = file;
        over = owner;
        return answer;
    };
    EXPECT_EQ(printService.preview("report.txt"), PreviewAnswer::Cancel);
    EXPECT_EQ(shown, "report.txt");
    // The owner is the window given to the constructor until setParentWindow changes it.
    EXPECT_EQ(over, &window);
    // While a dialog that prints is open, the preview stands over it.
    printService.setParentWindow(&dialog);
    answer = PreviewAnswer::Print;
    EXPECT_EQ(printService.preview("report.txt"), PreviewAnswer::Print);
    EXPECT_EQ(over, &dialog);
}
