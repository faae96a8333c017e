#pragma once

#include "history/HistoryRow.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace dorvane::history {

// Which rows to read: each set field narrows the choice.
struct RowFilter {
    QString deviceId;
    QString tag;
    QDateTime since;  // rows at or after it
};

// The history of the gauges in one database: a SQLite file (a path) or a PostgreSQL server
// (postgresql://[user@]host[:port]/dbname[?sslmode=...]). Rows are added, never changed.
class HistoryStore {
public:
    // Opens (creating the file and its folder, or the tables, on first use) and brings the
    // schema up to date. Nothing, and the reason, when it cannot.
    static std::unique_ptr<HistoryStore> Open(const QString& url, QString& error);
    ~HistoryStore();

    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Adds the rows in one transaction: all or none. A row whose id is already stored is
    // left as it was, so sending the same rows again adds nothing.
    bool Append(const std::vector<HistoryRow>& rows, QString& error);

    // The chosen rows in time order.
    std::vector<HistoryRow> Rows(const RowFilter& filter, QString& error);

private:
    explicit HistoryStore(QString connection);

    QString connection_;  // this store's own Qt SQL connection name
};

// The SQL connection details a postgresql:// address stands for, or the reason it is refused
// (a password in it: libpq's password file or service file holds that).
struct PostgresAddress {
    QString user;
    QString host;
    int port = 5432;
    QString database;
    QString options;  // libpq's key=value pairs, separated by ';'
};
bool ParsePostgresUrl(const QString& url, PostgresAddress& address, QString& error);
bool IsPostgresUrl(const QString& url);

}  // namespace dorvane::history
