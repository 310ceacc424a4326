// TPreform: the print preview. Shows a spool file's text in a fixed-pitch,
// read-only box, one line per file line (form feeds, CR and LF removed; a
// line longer than 511 bytes shows in pieces), with OK and Cancel. It only
// shows: whichever button closes it, the report is then printed as the
// port is configured.
#pragma once

#include <QDialog>
#include <string>

class CodePage;
class QPlainTextEdit;
class QPushButton;

class TPreform : public QDialog {
    Q_OBJECT
public:
    explicit TPreform(QWidget* owner, const CodePage* codePage = nullptr);

    // Fills the box from the file, with the font named by fontname and
    // fontsize in section Aux of the INI file.
    void load(const std::string& fileName, const std::string& iniPath);

    const std::string& fileName() const { return fileName_; }
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
    QPushButton* CancelBtn;

private:
    const CodePage* codePage_;
    std::string fileName_;
};
