/*
 * Starts a throwaway PostgreSQL cluster for the test and stops it again. The constructor finds the
 * newest server programs and makes a temporary folder (given to nobody under root). It then picks
 * a free loopback port and runs initdb and pg_ctl start. The first failure leaves its text in
 * error_ and stops there, so Running() just checks for an empty error. Run executes each server
 * program from that folder, as nobody under root; CreateDatabase and the destructor use it too,
 * connecting over the Unix socket kept there.
 */
#include "support/PostgresServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace dorvane::test {

namespace {

constexpr char kSuperUser[] = "dorvane";

// The newest installed server's programs.
QString FindServerBin() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorted as numbers, highest first, so folder 16 comes before 9 even though "9" sorts after
    // "16" as text; names that are not numbers count as 0.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        // A version folder without both initdb and pg_ctl is skipped for the next lower one.
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable()) {
            return bin;
        }
    }
    return {};
}

// A port nobody listens on now: the kernel picks one, which is given back at once.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to choose; getsockname then reads which port it gave.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    // 0 when any socket step failed.
    return port;
}

}  // namespace

// QTemporaryDir replaces XXXXXX with random characters, so programs running side by side get
// separate folders.
PostgresServer::PostgresServer() : folder_(QDir::tempPath() + QStringLiteral("/dorvane-pg-XXXXXX")) {
    bin_ = FindServerBin();
    if (bin_.isEmpty()) {
        error_ = QStringLiteral(
            "no PostgreSQL server under /usr/lib/postgresql/*/bin: install the package postgresql");
        return;
    }
    if (!folder_.isValid()) {
        error_ = QStringLiteral("no temporary folder: ") + folder_.errorString();
        return;
    }
    if (::geteuid() == 0) {
        // The server's folder belongs to the user it runs as.
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr || ::chown(folder_.path().toLocal8Bit().constData(), nobody->pw_uid,
                                         nobody->pw_gid) != 0) {
            error_ = QStringLiteral("cannot give %1 to the user nobody").arg(folder_.path());
            return;
        }
    }
    port_ = FreeLoopbackPort();
    const QString data = folder_.filePath(QStringLiteral("data"));
    // --auth=trust lets the super user connect without a password; --no-sync skips disk flushes,
    // since the folder is removed at the end anyway.
    if (!Run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), QString::fromLatin1(kSuperUser),
              QStringLiteral("--auth=trust"), QStringLiteral("--no-sync"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")},
             error_)) {
        return;
    }
    // -k puts the Unix socket into the temporary folder, and listen_addresses keeps TCP on
    // loopback.
    const QString options =
        QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port_).arg(folder_.path());
    // -w makes pg_ctl return only once the server accepts connections, so CreateDatabase can
    // follow at once.
    if (!Run(QStringLiteral("pg_ctl"),
             {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-D"), data, QStringLiteral("-l"),
              folder_.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options},
             error_)) {
        return;
    }
    // Set only when both steps succeeded; only then does the destructor stop the server.
    started_ = true;
}

PostgresServer::~PostgresServer() {
    if (started_) {
        // Stopped in the body, before folder_ is destroyed and removes the data; -m fast ends open
        // sessions instead of waiting for them, and a failed stop is ignored.
        QString ignored;
        Run(QStringLiteral("pg_ctl"),
            {QStringLiteral("stop"), QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("fast"),
             QStringLiteral("-D"), folder_.filePath(QStringLiteral("data"))},
            ignored);
    }
}

bool PostgresServer::Run(const QString& program, const QStringList& arguments, QString& error) const {
    QProcess process;
    // Merged channels, so the error text carries both output and error output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The programs' own folder as the working one: "nobody" may not read the test's.
    process.setWorkingDirectory(folder_.path());
    const QString path = bin_ + QLatin1Char('/') + program;
    if (::geteuid() == 0) {
        // Under root, setpriv switches to nobody and nogroup with no extra groups before running
        // the program, because the server refuses to run as root.
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                  QStringLiteral("--clear-groups"), path} +
                          arguments);
    } else {
        process.start(path, arguments);
    }
    // Two minutes at most; a timeout, a crash or a non-zero exit each give false, with the
    // program's output in error.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

QString PostgresServer::CreateDatabase(const QString& name, QString& error) {
    // A server that never started gives its own reason.
    if (!Running()) {
        error = error_;
        return {};
    }
    // -h with a folder path makes createdb connect through the Unix socket in that folder.
    if (!Run(QStringLiteral("createdb"),
             {QStringLiteral("-h"), folder_.path(), QStringLiteral("-p"), QString::number(port_),
              QStringLiteral("-U"), QString::fromLatin1(kSuperUser), name},
             error)) {
        return {};
    }
    return Url(name);
}

QString PostgresServer::Url(const QString& database) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(QString::fromLatin1(kSuperUser)).arg(port_).arg(database);
}

}  // namespace dorvane::test
