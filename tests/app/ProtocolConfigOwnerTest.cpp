// Both configuration dialogs stay on top of the main window: every box and
// dialog they open must belong to them, or it stands behind them and the
// program looks frozen. The window runs with real boxes here, answered
// as an operator would, to see whose they are.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppSession.h"
#include "app/Form3.h"
#include "app/ProtocolConfigForm.h"

namespace {

// Answers each modal window as it shows until the operator is dropped. The
// next answer is armed before one runs, so that a window opened from a
// window being answered is answered too.
class Operator {
public:
    explicit Operator(std::function<void(QWidget*)> answer) : stop_(std::make_shared<bool>(false)) {
        poll(std::move(answer), stop_);
    }
    ~Operator() { *stop_ = true; }

private:
    static void poll(std::function<void(QWidget*)> answer, std::shared_ptr<bool> stop) {
        QTimer::singleShot(10, [answer, stop] {
            if (*stop) return;
            poll(answer, stop);
            if (QWidget* modal = QApplication::activeModalWidget()) answer(modal);
        });
    }
    std::shared_ptr<bool> stop_;
};

// A window opened from a configuration dialog: its class and whether it
// belongs to that dialog.
struct Opened {
    std::string what;
    bool overTheDialog;
    bool operator==(const Opened&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Opened& o) {
    return out << o.what << (o.overTheDialog ? " over the dialog" : " elsewhere");
}

// Chooses a file in a file dialog as typed into its name box. The box
// takes a chosen file only while it has no focus, and it gets the focus
// whenever the window system gets round to it.
void choose(QFileDialog* files, const std::string& path) {
    if (QWidget* focused = files->focusWidget()) focused->clearFocus();
    files->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(files)->accept();
}

// What a view's column needs to show its visible cells whole.
int neededWidth(const QTreeView* view, int column) {
    struct Needs : QTreeView {
        using QTreeView::sizeHintForColumn;
    };
    return (view->*&Needs::sizeHintForColumn)(column);
}

void close(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::Ok))
        box->button(QMessageBox::Ok)->click();
    else
        static_cast<QDialog*>(modal)->reject();
}

// A session whose boxes are real (not recorded) message boxes.
std::unique_ptr<TForm1> startWithRealBoxes(AppSession& s) {
    TForm1Services services = s.services();
    services.messageBox = nullptr;
    return std::make_unique<TForm1>(QStringList{}, services);
}

}  // namespace

TEST(ProtocolConfigOwner, WhatTheProtocolDialogOpensStandsOverIt) {
    AppSession s;
    s.writeIni("[Aux]\ncount=1\nName0=PRT\npreview=1\n");
    const std::string spool = (s.base / "print" / "PRT.txt").string();
    QWidget* dialog = nullptr;
    std::vector<Opened> opened;
    bool fileChosen = false;
    Operator op([&](QWidget* modal) {
        if (auto* d = qobject_cast<TprotocolConfigForm*>(modal)) {
            if (dialog) return;  // already being worked
            dialog = d;
            d->AuxPortList->setCurrentRow(0);
            d->PrintFontBtnClick();
            d->PrintExistingBtn->setEnabled(true);  // whether a printer is installed here or not
            d->PrintExistingBtn->click();
            d->PreSetConfigClick(true);
            d->DefaultLocale->setText("FR_FR");  // no such language file: a message
            d->OKBtnClick();
            return;
        }
        if (!dialog) {  // the box about printers, before the dialog shows
            close(modal);
            return;
        }
        opened.push_back({modal->metaObject()->className(), modal->parentWidget() == dialog});
        auto* files = qobject_cast<QFileDialog*>(modal);
        if (files && !fileChosen) {
            fileChosen = true;
            choose(files, spool);  // on to the preview and the print dialog
        } else if (modal->inherits("TPreform")) {
            static_cast<QDialog*>(modal)->accept();  // OK: on to the print dialog
        } else {
            close(modal);
        }
    });
    s.form = startWithRealBoxes(s);
    std::ofstream(spool, std::ios::binary) << "OLD REPORT\r\n";
    s.form->ProtocolConfig1Click();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(opened, (std::vector<Opened>{{"QFontDialog", true},
                                           {"QFileDialog", true},
                                           {"TPreform", true},
                                           {"QPrintDialog", true},
                                           {"QPrintDialog", true},
                                           {"QMessageBox", true}}));
}

namespace {

// For an operator's handler: true when modal is the protocol dialog, whose
// first showing (kept in dialog) presses Re-Print for port 0 and then OK.
bool pressReprint(QWidget* modal, QWidget*& dialog) {
    auto* d = qobject_cast<TprotocolConfigForm*>(modal);
    if (!d) return false;
    if (dialog) return true;
    dialog = d;
    d->AuxPortList->setCurrentRow(0);
    d->PrintExistingBtn->setEnabled(true);  // whether a printer is installed here or not
    d->PrintExistingBtn->click();
    d->OKBtnClick();
    return true;
}

}  // namespace

// The windows the protocol dialog opens are named without the keys of
// its buttons.
TEST(ProtocolConfigOwner, TheReprintFileDialogIsNamedWithoutItsButtonsKey) {
    AppSession s;
    s.writeIni("[Aux]\ncount=1\nName0=PRT\n");
    QWidget* dialog = nullptr;
    std::vector<std::string> titles;
    Operator op([&](QWidget* modal) {
        if (pressReprint(modal, dialog)) return;
        if (dialog && qobject_cast<QFileDialog*>(modal)) titles.push_back(modal->windowTitle().toStdString());
        close(modal);
    });
    s.form = startWithRealBoxes(s);
    s.form->ProtocolConfig1Click();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(titles, std::vector<std::string>{"Re-Print"});
}

// The Re-Print file dialog shows a report's name, size, type and date
// whole: each column is at least as wide as its texts need, and each lies
// within the view.
TEST(ProtocolConfigOwner, TheReprintFileDialogShowsItsColumnsWhole) {
    AppSession s;
    s.writeIni("[Aux]\ncount=1\nName0=PRT\n");
    const std::filesystem::path report = s.base / "print" / "PRT_MONTHLY_STOCK_VALUATION.txt";
    // The file dialogs' column widths as an operator who never changed them
    // has them (the toolkit keeps them from one dialog to the next; in the
    // tests in a settings file of their own, not the user's).
    QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
        .remove(QStringLiteral("FileDialog/treeViewHeader"));
    struct Column {
        QString text;        // the report's cell
        int width, needed;   // the column's width, and what its texts need
        int end, viewWidth;  // where it ends in the view, and the view's width
    };
    std::vector<Column> columns;
    QWidget* dialog = nullptr;
    bool read = false;
    Operator op([&](QWidget* modal) {
        if (pressReprint(modal, dialog)) return;
        auto* files = qobject_cast<QFileDialog*>(modal);
        auto* view = files ? files->findChild<QTreeView*>() : nullptr;
        auto* model = files ? files->findChild<QFileSystemModel*>() : nullptr;
        if (!dialog || !view || !model) {
            close(modal);
            return;
        }
        const QModelIndex row = model->index(QString::fromStdString(report.string()));
        // Until the folder has been read, and one round more for the layout.
        if (!model->data(row.siblingAtColumn(1)).toString().startsWith(QStringLiteral("554"))) return;
        if (!read) {
            read = true;
            return;
        }
        for (int c = 0; c < model->columnCount(row.parent()); ++c)
            columns.push_back({model->data(row.siblingAtColumn(c)).toString(), view->columnWidth(c),
                               neededWidth(view, c),
                               view->header()->sectionViewportPosition(c) + view->columnWidth(c),
                               view->viewport()->width()});
        close(modal);
    });
    s.form = startWithRealBoxes(s);
    std::ofstream(report, std::ios::binary) << std::string(554, 'x');
    s.form->ProtocolConfig1Click();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].text, QStringLiteral("PRT_MONTHLY_STOCK_VALUATION.txt"));
    for (const Column& c : columns) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_FALSE(c.text.isEmpty());
        EXPECT_GT(c.needed, 0);
        EXPECT_GE(c.width, c.needed);
        EXPECT_LE(c.end, c.viewWidth);
    }
}

TEST(ProtocolConfigOwner, TheSettingsDialogsWarningStandsOverIt) {
    AppSession s;
    QWidget* dialog = nullptr;
    std::vector<Opened> opened;
    Operator op([&](QWidget* modal) {
        if (auto* d = qobject_cast<TForm3*>(modal)) {
            if (dialog) return;
            dialog = d;
            d->PageControl1->setCurrentWidget(d->ConnectionSettings);
            d->HostName->setEditText(QString());
            d->AddHostBtn->click();  // no host typed: a warning
            d->BitBtn2->click();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!dialog && box && box->button(QMessageBox::Yes)) {
            box->button(QMessageBox::Yes)->click();  // the main window's question first
            return;
        }
        opened.push_back({modal->metaObject()->className(), modal->parentWidget() == dialog});
        close(modal);
    });
    s.form = startWithRealBoxes(s);
    s.form->showSettings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(opened, (std::vector<Opened>{{"QMessageBox", true}}));
}
