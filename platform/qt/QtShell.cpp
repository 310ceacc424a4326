#include "platform/qt/QtShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

namespace {

#ifndef Q_OS_WIN
// Starts the program detached from us (in a session of its own, the child
// of nobody here) and says why it could not: 0 when it runs, else the
// system's error number of the failed start. Qt's own detached start says
// only that it failed, and the reason decides the host's answer.
int startDetached(const QString& path, const QStringList& arguments) {
    std::vector<QByteArray> strings;
    strings.push_back(QFile::encodeName(path));
    for (const QString& a : arguments) strings.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // The program's start reports a failure through this pipe; a start that
    // succeeds closes it (close-on-exec) without a word.
    int report[2];
    if (::pipe(report) != 0) return errno;
    ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(report[1], F_SETFD, FD_CLOEXEC);
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (child == 0) {
        // Only calls that are safe between fork and exec from here on.
        ::close(report[0]);
        ::setsid();
        const pid_t program = ::fork();
        if (program == 0) {
            struct sigaction plain = {};
            plain.sa_handler = SIG_DFL;
            ::sigaction(SIGPIPE, &plain, nullptr);
            ::execv(argv[0], argv.data());
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (program < 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// The shell's number for a failed start.
int shellResult(int error) {
    switch (error) {
    case ENOEXEC:  // not a format this system runs
    case ENOENT:   // the file is there: the interpreter or loader it names is not
    case ELIBBAD:
    case EISDIR: return Shell::BadFormat;
    case EACCES:
    case EPERM: return Shell::AccessDenied;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return Shell::NotEnoughMemory;
    case ETXTBSY: return Shell::ShareViolation;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return Shell::PathNotFound;
    default: return Shell::Failed;
    }
}
#endif

}  // namespace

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
        const QStringList args = QProcess::splitCommand(QString::fromLocal8Bit(arguments.c_str()));
#ifndef Q_OS_WIN
        const int error = startDetached(path, args);
        return error == 0 ? Started : shellResult(error);
#else
        return QProcess::startDetached(path, args) ? Started : AccessDenied;
#endif
    }
    if (!info.isReadable()) return AccessDenied;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? Started : NoAssociation;
}
