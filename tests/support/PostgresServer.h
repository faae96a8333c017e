#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace dorvane::test {

// A PostgreSQL server of the test's own: a fresh cluster in a temporary folder, on a free
// loopback port, trusting local connections, stopped and removed at the end. As root it runs
// as "nobody" (the server refuses to run as root) and creates nothing outside its folder.
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();

    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Whether the server runs; if not, why (naming the package to install when it is missing).
    bool Running() const { return error_.isEmpty(); }
    const QString& Error() const { return error_; }

    // Creates an empty database and gives its address (postgresql://user@127.0.0.1:port/name),
    // or an empty text and the reason in `error`.
    QString CreateDatabase(const QString& name, QString& error);
    QString Url(const QString& database) const;
    int Port() const { return port_; }

private:
    bool Run(const QString& program, const QStringList& arguments, QString& error) const;

    QTemporaryDir folder_;
    QString bin_;
    int port_ = 0;
    bool started_ = false;
    QString error_;
};

}  // namespace dorvane::test
