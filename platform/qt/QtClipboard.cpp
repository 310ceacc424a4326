/*
 * Passes text between the program and the system clipboard through QGuiApplication, turning ANSI
 * code page bytes into Qt strings and back. Without a code page, the bytes are read and written as
 * Latin-1. Where the platform has no selection, the selection calls do nothing and return empty
 * text.
 */
#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/CodePage.h"

namespace {

// Goes through UTF-8 into the code page's ANSI page. With no code page, each character becomes one
// Latin-1 byte.
std::string toAnsi(const CodePage* codePage, const QString& s) {
    return codePage ? codePage->fromUtf8(codePage->ansiCodePage(), s.toUtf8().toStdString())
                    : s.toLatin1().toStdString();
}

}  // namespace

void QtClipboard::setText(const std::string& text) {
    QString s = codePage_ ? QString::fromStdString(codePage_->toUtf8(codePage_->ansiCodePage(), text))
                          : QString::fromLatin1(text.data(), static_cast<int>(text.size()));
    QGuiApplication::clipboard()->setText(s);
}

// The text is already UTF-8, so the code page is not used.
void QtClipboard::setUnicodeText(const std::string& utf8) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
}

std::string QtClipboard::text() const { return toAnsi(codePage_, QGuiApplication::clipboard()->text()); }

bool QtClipboard::supportsSelection() const { return QGuiApplication::clipboard()->supportsSelection(); }

void QtClipboard::setSelectionText(const std::string& utf8) {
    if (supportsSelection())
        QGuiApplication::clipboard()->setText(QString::fromStdString(utf8), QClipboard::Selection);
}

std::string QtClipboard::selectionText() const {
    if (!supportsSelection()) return {};
    return toAnsi(codePage_, QGuiApplication::clipboard()->text(QClipboard::Selection));
}
