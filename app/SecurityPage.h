// TSecurityPage: the settings dialog's Security page: which programs a host
// may start (exeprog): the policy (ask, allow every program, deny what is
// not listed) and the list of programs that start without a question, one
// entry a line as Korvid.ini's [exeprog] allowN keys hold them. OK writes
// only what the operator changed here, against the file as it stands then:
// an entry added meanwhile (Always allow in another Korvid) stays.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class IniChanges;
class IniFile;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TSecurityPage : public QWidget {
    Q_OBJECT
public:
    // text gives the page's texts by number. Entries are bytes in the ANSI
    // code page in the file; the two functions convert them for the controls.
    TSecurityPage(const std::function<QString(int)>& text,
                  std::function<QString(const std::string&)> fromAnsi,
                  std::function<std::string(const QString&)> toAnsi, QWidget* parent = nullptr);

    void load(const IniFile& ini);
    // Adds to changes what the operator changed on this page.
    void addChanges(const IniFile& ini, IniChanges& changes) const;

    // ---- event handlers, also driven by the tests ----------------------------
    void AddProgramBtnClick();
    void DelProgramBtnClick();

    QComboBox* ExeprogPolicy = nullptr;  // items carry "ask", "allow", "deny"
    QListWidget* ExeprogList = nullptr;  // entries, editable in place
    QLineEdit* ExeprogEntry = nullptr;
    QPushButton* AddProgramBtn = nullptr;
    QPushButton* DelProgramBtn = nullptr;

private:
    std::vector<std::string> listed() const;

    std::function<QString(const std::string&)> fromAnsi_;
    std::function<std::string(const QString&)> toAnsi_;
    std::string openedPolicy_;
    std::vector<std::string> openedList_;
};
