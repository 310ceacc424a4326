// TOutageBanner: the band laid across the terminal area while the host is
// away. It says what happened ("Disconnected from HOST: REASON") and what
// comes next (a countdown to the next reconnect attempt, an attempt under
// way, or how to connect again). It is a widget over the area, never the
// host's cells: the page under it stays as the host (or the reset) left
// it. It takes no keys and no mouse, so the operator's keys go where they
// went before. The countdown ticks on a platform Timer and reads a Clock,
// so that tests can drive it by hand.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/Timer.h"

class Clock;

class TOutageBanner : public QWidget {
    Q_OBJECT
public:
    // text gives the window's texts by number. parent is the terminal area:
    // the band spans its width, centred on its height.
    TOutageBanner(QWidget* parent, TimerFactory& timers, const Clock& clock,
                  std::function<QString(int)> text);
    ~TOutageBanner() override;

    // The session with host was lost (why: what happened); retryMs is the
    // wait before the next attempt, 0 when none comes.
    void lost(const QString& host, const QString& why, int retryMs);
    // A connection attempt is under way (the operator's or a reconnect).
    void connecting(bool reconnect);
    // No attempt comes any more (the operator stopped them).
    void stopped();
    // A session opened: the band stays until the host paints.
    void opened();
    // The host sent its screen: the band goes.
    void hostPainted();

    // Shown: between a loss and the host's next screen.
    bool active() const { return active_; }
    // Seconds to the next attempt, 0 when none is waited for.
    int secondsLeft() const;
    QString firstLine() const { return first_; }
    QString secondLine() const { return second_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle(int secondLine);
    void tick();
    void place();
    void showLines();

    std::unique_ptr<Timer> countdown_;
    const Clock& clock_;
    std::function<QString(int)> text_;
    bool active_ = false;
    bool waiting_ = false;  // a reconnect attempt is due at deadline_
    uint32_t deadline_ = 0;
    QString first_, second_;
};
