#include "app/StatusPanel.h"

#include <QAccessible>
#include <QFontMetrics>

#include <algorithm>

#include "app/TerminalAccessible.h"

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
}

void TStatusPanel::setFullText(const QString& text, const QString& detail) {
    full_ = text;
    detail_ = detail;
    fit();
    if (announced_ && !text.isEmpty() && accessibleEvents::listening()) {
        // Said again when the same message comes again (a key refused twice).
        QAccessibleEvent named(this, QAccessible::NameChanged);
        accessibleEvents::send(&named);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QAccessibleAnnouncementEvent said(this, text);
        accessibleEvents::send(&said);
#else
        // A notification that appears is what screen readers speak.
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        accessibleEvents::send(&shown);
#endif
    }
}

void TStatusPanel::setPurpose(const QString& purpose) {
    purpose_ = purpose;
    fit();
}

void TStatusPanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void TStatusPanel::fit() {
    // A label with a frame and no indent of its own indents by half an "x".
    int indentPx = indent();
    if (indentPx < 0) indentPx = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const int room = contentsRect().width() - 2 * margin() - indentPx;
    QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(room, 0)));
    const QString& said = detail_.isEmpty() ? full_ : detail_;
    if (purpose_.isEmpty())
        setToolTip(said);
    else
        setToolTip(said.isEmpty() ? purpose_ : purpose_ + QStringLiteral("\n") + said);
}
