// TProgramConsentDialog: see ProgramConsentDialog.h.
#include "app/ProgramConsentDialog.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

TProgramConsentDialog::TProgramConsentDialog(QWidget* owner, Texts text,
                                             std::function<QString(const std::string&)> fromAnsi)
    : QObject(owner), owner_(owner), text_(std::move(text)), fromAnsi_(std::move(fromAnsi)) {
    // Without a converter, host bytes are read as Latin-1, one character per byte.
    if (!fromAnsi_)
        fromAnsi_ = [](const std::string& s) {
            return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
        };
}

QString TProgramConsentDialog::visible(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Replaces C0 controls, DEL, C1 controls, the line and paragraph separators, and the
        // bidirectional embedding, override and isolate marks with their hex code. ESC becomes
        // "<1B>" and U+202E becomes "<202E>"; field width 2 pads only shorter codes.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029 ||
            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            out += QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QMessageBox* TProgramConsentDialog::buildBox(QWidget* parent, const Texts& text, const QString& host,
                                             const QString& program, const QString& arguments) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(text(2014));
    // Plain text: markup in the host's text is shown, never obeyed. The
    // three values are put in at once, so a "%2" in the host's name stays.
    box->setTextFormat(Qt::PlainText);
    box->setText(text(2015).arg(visible(host), visible(program),
                                arguments.isEmpty() ? text(2016) : visible(arguments)));
    // The informative text depends on whether there are arguments, matching the placeholder text
    // used in the main text.
    box->setInformativeText(text(arguments.isEmpty() ? 2017 : 2018));
    QPushButton* once = box->addButton(text(2019), QMessageBox::AcceptRole);
    QPushButton* always = box->addButton(text(2020), QMessageBox::AcceptRole);
    QPushButton* deny = box->addButton(text(2021), QMessageBox::RejectRole);
    // ask() recognises the answer by these object names after the box closes.
    once->setObjectName(QStringLiteral("allowOnce"));
    always->setObjectName(QStringLiteral("alwaysAllow"));
    deny->setObjectName(QStringLiteral("deny"));
    // Enter, Escape and closing the box all refuse: a yes is always a
    // deliberate click or key on a yes button.
    box->setDefaultButton(deny);
    box->setEscapeButton(deny);
    deny->setFocus();
    return box;
}

bool TProgramConsentDialog::ask(const Question& question, std::function<void(Answer)> done) {
    if (!owner_) return false;
    // Each question gets a new number; withdraw() also bumps it, which is how queued or open
    // questions learn they are stale.
    const unsigned number = ++generation_;
    const QString host = fromAnsi_(question.host), program = fromAnsi_(question.program),
                  arguments = fromAnsi_(question.arguments);
    // A zero-delay timer opens the box from the event loop, after the caller has returned. The
    // host, program and arguments are converted now and captured by value.
    QTimer::singleShot(0, this, [this, number, host, program, arguments, done = std::move(done)] {
        if (number != generation_ || !owner_) return;  // withdrawn before it was shown
        QPointer<TProgramConsentDialog> self(this);
        QPointer<QMessageBox> box(buildBox(owner_, text_, host, program, arguments));
        open_ = box;
        // exec() runs a nested event loop, during which the window, this object or the box may be
        // destroyed; the QPointers detect that.
        box->exec();
        if (!self || !box) return;  // the window went away meanwhile
        const QString clicked = box->clickedButton() ? box->clickedButton()->objectName() : QString();
        delete box;
        open_ = nullptr;
        if (number != generation_) return;  // withdrawn while open
        // Any other outcome, including closing the box without a click, counts as Deny.
        done(clicked == QLatin1String("allowOnce")     ? Answer::AllowOnce
             : clicked == QLatin1String("alwaysAllow") ? Answer::AlwaysAllow
                                                       : Answer::Deny);
    });
    // True means the question is queued, not answered; done is called later, and only if the
    // question is still current.
    return true;
}

void TProgramConsentDialog::withdraw() {
    ++generation_;
    // Rejecting the open box ends its exec(); ask() then sees the new number and drops the answer
    // without calling done.
    if (open_) open_->reject();
}
