// TStatusArea: the main window's status bar and the balloon under the keyin
// field. It builds the eight panels (the status message, the cursor's
// place, CAPS, NUM, INS, the keyin mode, the IPC link, the SQL mode), keeps
// the status message in its colours, and repeats an error of the engine's
// under an open field, where the operator looks. It takes its texts
// through a lookup by number and knows neither the window nor the engine.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QStatusBar;
class QWidget;
class TStatusPanel;

struct TStatusAreaHooks {
    std::function<std::string(int id)> text;          // the window's texts, in ANSI bytes
    std::function<QString(const std::string&)> toQt;  // ANSI bytes to a Qt string
    std::function<void(int level, const std::string&)> trace;
};

class TStatusArea : public QObject {
    Q_OBJECT
public:
    // bar: the window's status bar, filled with the panels here. terminal:
    // the area the balloon stands in; field: the keyin box it stands under.
    TStatusArea(QStatusBar& bar, QWidget& terminal, QWidget& field, TStatusAreaHooks hooks);

    // The status message: an error in black on red, anything else in navy
    // on the bar's colour. windowsOwn: the window's or the connection's
    // error, which never concerns a field.
    void showMessage(const std::string& text, bool error, bool windowsOwn = false);
    // A panel's text as the engines set it; panel 0, the message, is not
    // theirs. An IPC link that waits for a program shows short words.
    void setPanelText(int panel, const std::string& text);
    // Relabels what the panels say of themselves in the language in use.
    void setCaptions();

    // The keyin field ended: its balloon goes, and a message about one of
    // its keys no longer concerns anything.
    void fieldEnded();
    // The field moved or took another size: an open balloon follows it.
    void followField();

    QString panelText(int panel) const;
    QString panelToolTip(int panel) const;
    QString statusText() const;
    // The status message as the panel shows it (fitted to its width).
    QString statusShownText() const;
    QString statusToolTip() const;
    bool statusIsError() const { return error_; }
    QLabel* fieldBalloon() const { return balloon_; }

private:
    void buildPanels(QStatusBar& bar);
    void showFieldBalloon(const QString& text);

    QWidget& terminal_;
    QWidget& field_;
    TStatusAreaHooks hooks_;
    std::vector<TStatusPanel*> panels_;
    TStatusPanel* message_ = nullptr;
    QLabel* balloon_ = nullptr;
    bool error_ = false;
    // The status message is a field's error shown by an earlier event than
    // the current one (a key the field refused).
    bool fieldMessage_ = false;
    bool fieldMessageSettled_ = false;
};
