#include "platform/qt/SystemClock.h"

#include <QDateTime>
#include <QLocale>

#include <chrono>

namespace {

// The locale's long time format without its time zone: Qt's long format
// names the zone ("t" to "tttt"), the system's long time format has none.
QString longTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out += c;
    }
    return out.simplified();
}

}  // namespace

uint32_t SystemClock::tickCount() const {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string SystemClock::localTimeText(bool withDate) const {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    QString text = locale.toString(now.time(), longTimeFormat(locale));
    if (withDate) text = locale.toString(now.date(), QLocale::ShortFormat) + u' ' + text;
    return text.toLocal8Bit().toStdString();
}
