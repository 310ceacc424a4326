/*
 * Wraps a QTimer that it owns by raw pointer, sends each timeout to onTimer, and records when that
 * handler is running so the destructor can put off deleting a QTimer that is still emitting.
 */
#include "platform/qt/QtTimer.h"

#include <QTimer>

QtTimer::QtTimer(bool precise) : timer_(new QTimer()) {
    if (precise) timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
        if (!onTimer) return;
        // alive_ dies with this object, so a handler that destroys the timer leaves inHandler_
        // untouched afterwards.
        std::weak_ptr<bool> alive = alive_;
        auto handler = onTimer;  // the handler may replace itself
        inHandler_ = true;
        handler();
        if (!alive.expired()) inHandler_ = false;
    });
}

QtTimer::~QtTimer() {
    timer_->stop();
    // Disconnecting first keeps a deferred deleteLater from reaching the lambda of a destroyed
    // object.
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    // Destroyed from its own handler: the QTimer is still emitting.
    if (inHandler_)
        timer_->deleteLater();
    else
        delete timer_;
}

void QtTimer::start(int milliseconds, bool singleShot) {
    timer_->setSingleShot(singleShot);
    timer_->start(milliseconds < 0 ? 0 : milliseconds);
}

void QtTimer::stop() { timer_->stop(); }

bool QtTimer::isActive() const { return timer_->isActive(); }

std::unique_ptr<Timer> QtTimerFactory::createTimer() { return std::make_unique<QtTimer>(precise_); }
