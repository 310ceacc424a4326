// TProgramConsentDialog: the operator's question before a program the host
// asked for starts (exeprog): a modal box over the main window naming the
// host, the program and its arguments, with Allow once, Always allow this
// program and Deny (the default, and what Escape or closing the box means).
// The box is opened from the event loop after the engine's command has
// returned, so the engine is never re-entered while it is open; host bytes
// that arrive meanwhile wait in the engine.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

#include "platform/ProgramConsent.h"

class QMessageBox;
class QWidget;

class TProgramConsentDialog : public QObject, public ProgramConsent {
    Q_OBJECT
public:
    using Texts = std::function<QString(int)>;
    // text: the window's texts by number; fromAnsi: the host's bytes (ANSI
    // code page) as text.
    TProgramConsentDialog(QWidget* owner, Texts text, std::function<QString(const std::string&)> fromAnsi);

    bool ask(const Question& question, std::function<void(Answer)> done) override;
    void withdraw() override;

    // The question's box, not yet shown (the buttons' object names are
    // "allowOnce", "alwaysAllow" and "deny").
    static QMessageBox* buildBox(QWidget* parent, const Texts& text, const QString& host,
                                 const QString& program, const QString& arguments);
    // Control characters of the host's text made visible ("<1B>"), so that
    // nothing the host sends changes how the question reads.
    static QString visible(const QString& text);

private:
    QPointer<QWidget> owner_;
    Texts text_;
    std::function<QString(const std::string&)> fromAnsi_;
    QPointer<QMessageBox> open_;
    unsigned generation_ = 0;  // a question is current while it has the latest number
};
