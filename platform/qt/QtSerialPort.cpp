// QtSerialPort: see QtSerialPort.h.
#include "platform/qt/QtSerialPort.h"

#include <QSerialPort>

// The QSerialPort is the connection's context, so the connection ends with port_; onDataReceived
// is checked on every signal, so it may be set or cleared at any time.
QtSerialPort::QtSerialPort() : port_(std::make_unique<QSerialPort>()) {
    QObject::connect(port_.get(), &QSerialPort::readyRead, port_.get(), [this] {
        if (onDataReceived) onDataReceived();
    });
}

QtSerialPort::~QtSerialPort() {
    // The handler is cleared before closing, so nothing raised while closing reaches the owner's
    // callback.
    onDataReceived = nullptr;
    close();
}

bool QtSerialPort::open(const std::string& device, int baudRate, FlowControl flow) {
    // Any previous device is closed first, and error_ is cleared so that lastErrorText describes
    // only this attempt.
    close();
    error_.clear();
    port_->setPortName(QString::fromLocal8Bit(device.c_str()));
    if (!port_->open(QIODevice::ReadWrite)) {
        error_ = port_->errorString().toLocal8Bit().toStdString();
        return false;
    }
    // Settings are applied to the open device; a speed it refuses fails the open.
    const bool ok = port_->setBaudRate(baudRate) && port_->setDataBits(QSerialPort::Data8) &&
                    port_->setParity(QSerialPort::NoParity) && port_->setStopBits(QSerialPort::OneStop) &&
                    port_->setFlowControl(flow == FlowControl::Hardware ? QSerialPort::HardwareControl
                                                                        : QSerialPort::NoFlowControl);
    // A refused setting closes the device again, so a failed open leaves isOpen false, with the
    // reason kept in error_.
    if (!ok) {
        error_ = port_->errorString().toLocal8Bit().toStdString();
        port_->close();
    }
    return ok;
}

void QtSerialPort::close() {
    if (port_->isOpen()) port_->close();
}

bool QtSerialPort::isOpen() const { return port_->isOpen(); }

int QtSerialPort::bytesAvailable() const { return static_cast<int>(port_->bytesAvailable()); }

int QtSerialPort::read(uint8_t* dest, int max) {
    const qint64 n = port_->read(reinterpret_cast<char*>(dest), max);
    // A read error returns 0, the same as no data.
    return n < 0 ? 0 : static_cast<int>(n);
}

int QtSerialPort::write(const uint8_t* bytes, int count) {
    const qint64 n = port_->write(reinterpret_cast<const char*>(bytes), count);
    // Unlike read, a write error returns -1.
    return n < 0 ? -1 : static_cast<int>(n);
}

std::string QtSerialPort::lastErrorText() const {
    // With no recorded open failure, the port's current error text is used instead.
    return error_.empty() ? port_->errorString().toLocal8Bit().toStdString() : error_;
}
