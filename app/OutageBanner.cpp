/*
 * Draws a two-line band over its parent while the host connection is down. lost() sets the first
 * line and either arms a one-second countdown toward deadline_ or shows the connect-again hint.
 * tick() rewrites the second line from the seconds left. connecting(), stopped() and opened() go
 * through settle(), which stops the countdown and fixes the second line. hostPainted() clears
 * active_ and hides the band. An event filter on the parent re-centres the band when the parent
 * resizes.
 */
#include "app/OutageBanner.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "platform/Clock.h"

namespace {
constexpr int kDisconnectedFrom = 11300;  // + host + ": " + why
constexpr int kReconnectingIn = 11301;    // + seconds + kStopHint
constexpr int kStopHint = 11302;
constexpr int kReconnectingNow = 11303;
constexpr int kConnectAgain = 11304;
constexpr int kConnectingNow = 11003;
constexpr int kWaitingForHost = 11310;
constexpr int kTickMs = 1000;
constexpr int kPad = 8;
}  // namespace

TOutageBanner::TOutageBanner(QWidget* parent, TimerFactory& timers, const Clock& clock,
                             std::function<QString(int)> text)
    : QWidget(parent), countdown_(timers.createTimer()), clock_(clock), text_(std::move(text)) {
    // Mouse events pass through to the terminal area under the band.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    countdown_->onTimer = [this] { tick(); };
    if (parent) parent->installEventFilter(this);
    hide();
}

// Drops the timer callback that refers to this object.
TOutageBanner::~TOutageBanner() { countdown_->onTimer = nullptr; }

int TOutageBanner::secondsLeft() const {
    if (!waiting_) return 0;
    // Unsigned subtraction cast to signed survives tick-count wraparound: with deadline_ 5 and a
    // tick count of 0xFFFFFFF0, 21 ms are left.
    const auto left = static_cast<int32_t>(deadline_ - clock_.tickCount());
    // Rounds up to whole seconds: 1500 ms gives 2 and 1 ms gives 1, so 0 appears only once the
    // attempt is due.
    return left <= 0 ? 0 : (left + 999) / 1000;
}

void TOutageBanner::lost(const QString& host, const QString& why, int retryMs) {
    active_ = true;
    first_ = text_(kDisconnectedFrom) + host + QStringLiteral(": ") + why;
    waiting_ = retryMs > 0;
    // A negative retryMs is treated as 0, meaning no attempt.
    deadline_ = clock_.tickCount() + static_cast<uint32_t>(std::max(retryMs, 0));
    if (waiting_)
        countdown_->start(kTickMs, false);
    else
        countdown_->stop();
    // Shows both lines at once instead of waiting for the first tick.
    tick();
}

void TOutageBanner::settle(int secondLine) {
    // No attempt is counted down any more; the second line says what now.
    if (!active_) return;
    waiting_ = false;
    countdown_->stop();
    second_ = text_(secondLine);
    showLines();
}

void TOutageBanner::connecting(bool reconnect) { settle(reconnect ? kReconnectingNow : kConnectingNow); }

void TOutageBanner::stopped() { settle(kConnectAgain); }

void TOutageBanner::opened() { settle(kWaitingForHost); }

void TOutageBanner::hostPainted() {
    if (!active_) return;
    active_ = false;
    waiting_ = false;
    countdown_->stop();
    hide();
}

void TOutageBanner::tick() {
    if (!waiting_) {
        second_ = text_(kConnectAgain);
    } else if (const int left = secondsLeft(); left > 0) {
        second_ = text_(kReconnectingIn) + QString::number(left) + text_(kStopHint);
    } else {
        // The attempt is due; the window starts it when the wait ends.
        countdown_->stop();
        second_ = text_(kReconnectingNow);
    }
    showLines();
}

void TOutageBanner::showLines() {
    place();
    if (isHidden()) show();
    raise();
    update();
}

void TOutageBanner::place() {
    const QWidget* area = parentWidget();
    if (!area) return;
    const QFontMetrics m(font());
    // Room for two lines plus padding above and below.
    const int h = 2 * m.lineSpacing() + 2 * kPad;
    // Full width, centred vertically; at the top when the parent is shorter than the band.
    setGeometry(0, std::max(0, (area->height() - h) / 2), area->width(), h);
}

bool TOutageBanner::eventFilter(QObject* watched, QEvent* event) {
    // Only while shown; the parent's event is never consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize && active_) place();
    return QWidget::eventFilter(watched, event);
}

void TOutageBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    p.setPen(QColor(0xFF, 0xC0, 0x40));
    p.drawLine(0, 0, width(), 0);
    p.drawLine(0, height() - 1, width(), height() - 1);
    const QFontMetrics m(font());
    const QRect text = rect().adjusted(kPad, kPad, -kPad, -kPad);
    p.setPen(Qt::white);
    p.drawText(QRect(text.left(), text.top(), text.width(), m.lineSpacing()), Qt::AlignCenter,
               m.elidedText(first_, Qt::ElideMiddle, text.width()));
    p.drawText(QRect(text.left(), text.top() + m.lineSpacing(), text.width(), m.lineSpacing()),
               Qt::AlignCenter, m.elidedText(second_, Qt::ElideMiddle, text.width()));
}
