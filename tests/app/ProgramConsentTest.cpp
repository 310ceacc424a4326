// The operator's question before a program the host asked for starts: what
// the box says and which button answers what, in the running window, and
// the settings dialog's Security page.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppSession.h"
#include "IniFolder.h"
#include "app/Form3.h"
#include "app/ProgramConsentDialog.h"
#include "app/SecurityPage.h"
#include "core/IniFile.h"
#include "core/IniKeys.h"
#include "core/StringTable.h"
#include "protocol/ExeprogPolicy.h"

namespace {

std::string exeprog(const std::string& line) {
    return "\xFC"
           "K" +
           line + std::string(1, '\0');
}

// Answers the next modal box with the button named, and keeps its text.
void answerWith(const char* button, QString* text) {
    AppSession::whenModal([button, text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) {
            ADD_FAILURE() << "not the question box";
            dialog->close();
            return;
        }
        *text = box->text();
        auto* b = box->findChild<QPushButton*>(QString::fromLatin1(button));
        if (!b) {
            ADD_FAILURE() << "no button " << button;
            box->reject();
            return;
        }
        b->click();
    });
}

}  // namespace

TEST(ProgramConsent, TheBoxShowsTheHostsTextAsTextAndRefusesByDefault) {
    TStringTable texts;
    ASSERT_TRUE(texts.load(KORVID_APP_SOURCE_DIR "/Korvid.ENU"));
    auto english = [&texts](int id) { return QString::fromLatin1(texts.get(id).c_str()); };
    // A "%2" in the host's name is the host's text, not a place for the program.
    std::unique_ptr<QMessageBox> box(TProgramConsentDialog::buildBox(
        nullptr, english, QStringLiteral("<b>trusted</b>%2"), QStringLiteral("sh"),
        QStringLiteral("-c id\r\nProgram: harmless\x1b[2J\u202E")));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    const QString text = box->text();
    EXPECT_TRUE(text.contains(QStringLiteral("The host <b>trusted</b>%2 asks"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Program: sh\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Arguments: -c id<0D><0A>Program: harmless<1B>[2J<202E>\n")))
        << text.toStdString();
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->objectName(), "deny");
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->escapeButton()->objectName(), "deny");
    for (const char* name : {"allowOnce", "alwaysAllow", "deny"})
        EXPECT_NE(box->findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << name;
}

// In the running window: the host's request waits for the operator; each
// answer gives the host its reply, and Always puts the program on the list
// in Korvid.ini, so that the same request then starts without a question.
TEST(ProgramConsent, TheRunningWindowAsksAndActsOnTheAnswer) {
    ConnectedSession c;
    const std::string ini = (c.s.base / "Korvid.ini").string();
    QString text;

    answerWith("deny", &text);
    c.host(exeprog("true first"));
    EXPECT_TRUE(text.contains(QStringLiteral("The host vxhost asks"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Program: true\nArguments: first"))) << text.toStdString();
    EXPECT_EQ(c.sent(), "\xF0\x14");
    EXPECT_EQ(c.form->statusText().toStdString(), c.form->loadStr(2004) + "true");
    EXPECT_TRUE(TExeprogPolicy(ini).entries().empty());

    answerWith("alwaysAllow", &text);
    c.host(exeprog("true second") + "after");
    EXPECT_EQ(c.sent(), "\xF0\x14");
    EXPECT_EQ(TExeprogPolicy(ini).entries(), std::vector<std::string>{"true second"});

    // Listed now: no box (one would never be answered here), a reply at once.
    text.clear();
    c.host(exeprog("true second"));
    EXPECT_EQ(c.sent(), "\xF0\x14");
    EXPECT_TRUE(text.isEmpty());
}

class SecurityPageTest : public IniFolder {
protected:
    std::unique_ptr<TForm3> open() {
        TForm3::Services services;
        services.text = [](int id) { return QStringLiteral("T%1").arg(id); };
        services.warn = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
        return std::make_unique<TForm3>(ini, CanvasFont{}, std::move(services));
    }
};

TEST_F(SecurityPageTest, ShowsThePolicyAndTheList) {
    given("[exeprog]\npolicy=Deny\nallow0=xclock\nallow3=viewer *.pdf\n");
    auto d = open();
    TSecurityPage* page = d->SecuritySettings;
    EXPECT_EQ(d->PageControl1->indexOf(page), 2);
    EXPECT_EQ(page->ExeprogPolicy->currentData().toString(), "deny");
    ASSERT_EQ(page->ExeprogList->count(), 2);
    EXPECT_EQ(page->ExeprogList->item(0)->text(), "xclock");
    EXPECT_EQ(page->ExeprogList->item(1)->text(), "viewer *.pdf");
    EXPECT_TRUE(page->ExeprogList->item(1)->flags() & Qt::ItemIsEditable);
    given("[exeprog]\npolicy=whatever\n");
    EXPECT_EQ(open()->SecuritySettings->ExeprogPolicy->currentData().toString(), "ask");
}

// OK writes the operator's changes over what the file holds then: an
// entry added meanwhile ("Always allow" in another Korvid) stays; Cancel
// writes nothing.
TEST_F(SecurityPageTest, OkWritesTheChangesAndKeepsEntriesAddedMeanwhile) {
    const std::string before = "[exeprog]\npolicy=ask\nallow0=xclock\nallow1=old\nallow2=edited\n";
    given(before);
    {
        auto d = open();
        TSecurityPage* page = d->SecuritySettings;
        page->ExeprogPolicy->setCurrentIndex(page->ExeprogPolicy->findData("allow"));
        page->ExeprogEntry->setText("  viewer *.pdf ");
        page->AddProgramBtnClick();
        d->BitBtn2->click();
    }
    EXPECT_EQ(text(), before);

    auto d = open();
    TSecurityPage* page = d->SecuritySettings;
    page->ExeprogPolicy->setCurrentIndex(page->ExeprogPolicy->findData("deny"));
    page->ExeprogList->setCurrentRow(1);
    page->DelProgramBtnClick();                            // old
    page->ExeprogList->item(1)->setText("edited --safe");  // edited
    page->ExeprogEntry->setText("viewer *.pdf");
    page->AddProgramBtnClick();
    ASSERT_TRUE(TExeprogPolicy(ini).remember("report", "today"));  // meanwhile
    d->OKBtnClick();
    const TExeprogPolicy policy(ini);
    EXPECT_EQ(policy.mode(), TExeprogPolicy::Mode::Deny);
    EXPECT_EQ(policy.entries(),
              (std::vector<std::string>{"xclock", "report today", "edited --safe", "viewer *.pdf"}));
    EXPECT_EQ(text().find("allow4"), std::string::npos) << text();
}
