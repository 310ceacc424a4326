#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/CodePage.h"

void QtClipboard::setText(const std::string& text) {
    QString s = codePage_ ? QString::fromStdString(codePage_->toUtf8(codePage_->ansiCodePage(), text))
                          : QString::fromLatin1(text.data(), static_cast<int>(text.size()));
    QGuiApplication::clipboard()->setText(s);
}

void QtClipboard::setUnicodeText(const std::string& utf8) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
}

std::string QtClipboard::text() const {
    QString s = QGuiApplication::clipboard()->text();
    return codePage_ ? codePage_->fromUtf8(codePage_->ansiCodePage(), s.toUtf8().toStdString())
                     : s.toLatin1().toStdString();
}
