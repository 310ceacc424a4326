#include "app/StatusArea.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

#include "app/StatusPanel.h"

TStatusArea::TStatusArea(QStatusBar& bar, QWidget& terminal, QWidget& field, TStatusAreaHooks hooks)
    : terminal_(terminal), field_(field), hooks_(std::move(hooks)) {
    balloon_ = new QLabel(&terminal_);
    balloon_->setTextFormat(Qt::PlainText);
    balloon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    balloon_->setFocusPolicy(Qt::NoFocus);
    balloon_->setStyleSheet(QStringLiteral(
        "QLabel { background: #FFFFE0; color: #A00000; border: 1px solid #A00000; padding: 1px 4px; }"));
    balloon_->hide();
    buildPanels(bar);
}

void TStatusArea::buildPanels(QStatusBar& bar) {
    bar.setSizeGripEnabled(false);
    // The status bar is in the desktop's own face and size, as the rest of
    // the window's controls. The panels after the first are as wide as
    // their longest text needs (at least their classic widths); the first,
    // the status message, takes the rest.
    const int widths[7] = {0, 35, 35, 40, 50, 90, 40};
    const char* longest[7] = {"", "45,132", "CAPS", "NUM", "Smart", "IPC connected", "SQLver 2.5"};
    const QFontMetrics metrics(bar.font());
    for (int i = 0; i < 7; ++i) {
        auto* label = new TStatusPanel(&bar);
        if (i == 0) {
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setMinimumWidth(60);
            bar.addWidget(label, 1);
        } else {
            label->setFixedWidth(std::max(
                widths[i],
                metrics.horizontalAdvance(QString::fromLatin1(longest[i])) + metrics.averageCharWidth() + 8));
            bar.addWidget(label);
        }
        panels_.push_back(label);
    }
    // Panel 7, the insert-mode indicator, stands beside the lock lights.
    auto* ins = new TStatusPanel(&bar);
    ins->setFixedWidth(
        std::max(35, metrics.horizontalAdvance(QStringLiteral("INS")) + metrics.averageCharWidth() + 8));
    bar.insertWidget(4, ins);
    panels_.push_back(ins);
    message_ = panels_[0];
    message_->setAutoFillBackground(true);
    message_->setAnnounced(true);
    panels_[6]->setFullText(QStringLiteral("SQLver 2.0"));
}

void TStatusArea::setCaptions() {
    // The panels whose words are not self-explaining say what they are.
    panels_[5]->setPurpose(hooks_.toQt(hooks_.text(11308)));
    panels_[6]->setPurpose(hooks_.toQt(hooks_.text(11309)));
    message_->setAccessibleDescription(hooks_.toQt(hooks_.text(11321)));
}

QString TStatusArea::panelText(int panel) const {
    if (panel < 0 || panel >= static_cast<int>(panels_.size())) return {};
    return panels_[panel]->fullText();
}

QString TStatusArea::panelToolTip(int panel) const {
    if (panel < 0 || panel >= static_cast<int>(panels_.size())) return {};
    return panels_[panel]->toolTip();
}

QString TStatusArea::statusText() const { return message_->fullText(); }

QString TStatusArea::statusShownText() const { return message_->shownText(); }

QString TStatusArea::statusToolTip() const { return message_->toolTip(); }

void TStatusArea::showMessage(const std::string& text, bool error, bool windowsOwn) {
    error_ = error;
    QPalette pal = message_->palette();
    if (error) {
        pal.setColor(QPalette::Window, QColor(0xFF, 0, 0));
        pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    } else {
        pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
        pal.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
    }
    message_->setPalette(pal);
    // Elided in the middle where it is longer than the panel; its tooltip
    // holds the whole text.
    message_->setFullText(hooks_.toQt(text));
    // An error of the engine while a field is open concerns the field: it
    // is repeated under the field, where the operator looks. The field's
    // next accepted key (which clears the message) takes it away.
    const bool fieldOpen = !field_.isHidden();
    fieldMessage_ = error && fieldOpen && !text.empty() && !windowsOwn;
    fieldMessageSettled_ = false;
    if (fieldMessage_) {
        showFieldBalloon(hooks_.toQt(text));
        // Shown by this event; from the next one on it is about a key of
        // the past.
        QTimer::singleShot(0, this, [this] {
            if (fieldMessage_) fieldMessageSettled_ = true;
        });
    } else {
        balloon_->hide();
    }
}

void TStatusArea::showFieldBalloon(const QString& text) {
    balloon_->setText(text);
    balloon_->adjustSize();
    // Under the box, moved left where it would leave the area, and above
    // the box on the last row.
    const QRect field = field_.geometry();
    const int x = std::max(0, std::min(field.left(), terminal_.width() - balloon_->width()));
    int y = field.bottom() + 3;
    if (y + balloon_->height() > terminal_.height()) y = std::max(0, field.top() - balloon_->height() - 2);
    balloon_->move(x, y);
    balloon_->show();
    balloon_->raise();
}

void TStatusArea::followField() {
    if (!balloon_->isHidden()) showFieldBalloon(balloon_->text());
}

void TStatusArea::fieldEnded() {
    balloon_->hide();
    // The message of a key the field refused is stale once the field is
    // gone; one that says why the field ended (shown by the same event,
    // a time-out) stays.
    if (fieldMessage_ && fieldMessageSettled_) showMessage("", false);
    fieldMessage_ = false;
}

void TStatusArea::setPanelText(int panel, const std::string& text) {
    if (panel <= 0 || panel >= static_cast<int>(panels_.size())) return;
    if (panel == 5) {
        // An IPC link that waits for a program shows short words; its long
        // text goes to the trace and the tooltip.
        const std::string waiting = hooks_.text(2012);
        if (!text.empty() && text.compare(0, waiting.size(), waiting) == 0) {
            hooks_.trace(5, text);
            panels_[5]->setFullText(hooks_.toQt(hooks_.text(11307)), hooks_.toQt(text));
            return;
        }
    }
    panels_[panel]->setFullText(hooks_.toQt(text));
}
