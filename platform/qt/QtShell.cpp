#include "platform/qt/QtShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

int QtShell::open(const std::string& program, const std::string& arguments) {
    const QString name = QString::fromLocal8Bit(program.c_str());
    if (name.isEmpty()) return FileNotFound;
    QString path;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        QFileInfo info(name);
        if (!info.dir().exists()) return PathNotFound;
        if (!info.exists()) return FileNotFound;
        path = info.absoluteFilePath();
    } else {
        path = QStandardPaths::findExecutable(name);
        if (path.isEmpty()) {
            QFileInfo here(name);  // a file in the working folder
            if (!here.exists()) return FileNotFound;
            path = here.absoluteFilePath();
        }
    }
    QFileInfo info(path);
    if (info.isDir()) return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? Started : NoAssociation;
    if (info.isExecutable()) {
        QStringList args = QProcess::splitCommand(QString::fromLocal8Bit(arguments.c_str()));
        return QProcess::startDetached(path, args) ? Started : AccessDenied;
    }
    if (!info.isReadable()) return AccessDenied;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? Started : NoAssociation;
}
