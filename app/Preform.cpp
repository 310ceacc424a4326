// TPreform: see Preform.h.
#include "app/Preform.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

#include "core/IniKeys.h"
#include "platform/CodePage.h"
#include "platform/SharedFile.h"

TPreform::TPreform(QWidget* owner, const CodePage* codePage) : QDialog(owner), codePage_(codePage) {
    setWindowTitle(QStringLiteral("Print Preview form"));
    setWindowFlag(Qt::Tool, true);
    setSizeGripEnabled(true);
    resize(720, 540);
    // Read-only and unwrapped, with both scroll bars always shown, so long spool lines scroll
    // instead of folding.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
    BitBtn1->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* panel = new QHBoxLayout;
    panel->addStretch();
    panel->addWidget(BitBtn1);
    panel->addWidget(CancelBtn);
    // The text's label gives it a name and a key (Alt+T) to come back to it.
    auto* memoLabel = new QLabel(QStringLiteral("&Text to print:"), this);
    memoLabel->setBuddy(Memo1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memoLabel);
    layout->addWidget(Memo1, 1);
    layout->addLayout(panel);
}

void TPreform::load(const std::string& fileName, const std::string& iniPath) {
    QFont font = Memo1->font();
    std::error_code ec;
    if (std::filesystem::exists(iniPath, ec)) {
        IniFile ini(iniPath);
        // Size and family come from the INI file only when it exists; otherwise the box's own font
        // is kept.
        font.setPointSize(ini.read(inikey::previewFontsize));
        font.setFamily(QString::fromStdString(ini.read(inikey::previewFontname)));
    }
    // Fixed pitch is forced even when the INI names a proportional family, so columns of the
    // report line up.
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(font);

    fileName_ = fileName;
    QStringList lines;
    // A missing or unreadable file leaves the box empty, but fileName_ and the title are still
    // set.
    if (std::FILE* f = openRegularFile(fileName, "rb")) {
        // Pieces of at most 511 bytes, as a 512-byte line buffer reads them.
        std::string piece;
        int c = 0;
        while (c != EOF) {
            piece.clear();
            // A newline ends a piece and is kept until stripped below. A 1200-byte line without a
            // newline becomes pieces of 511, 511 and 178 bytes.
            while (piece.size() < 511 && (c = std::fgetc(f)) != EOF) {
                piece.push_back(static_cast<char>(c));
                if (c == '\n') break;
            }
            // An empty piece means the file ended right after the previous piece.
            if (piece.empty()) break;
            std::string shown;
            for (char ch : piece)
                if (ch != '\f' && ch != '\r' && ch != '\n') shown.push_back(ch);
            // Bytes are converted from the ANSI code page when one is given; otherwise each byte
            // is taken as one Latin-1 character.
            lines << (codePage_ ? QString::fromStdString(codePage_->toUtf8(codePage_->ansiCodePage(), shown))
                                : QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())));
        }
        std::fclose(f);
    }
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    setWindowTitle(QStringLiteral("Tarragon Plus Print Preview - ") +
                   QString::fromLocal8Bit(fileName.c_str()));
}
