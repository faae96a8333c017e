#include "history/HistorySchema.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <vector>

namespace dorvane::history {

namespace {

// Step i takes a database of version i to version i + 1. Plain SQL both engines understand.
// A step is never changed once released: a new one is added after it.
const std::vector<std::vector<const char*>>& Steps() {
    static const std::vector<std::vector<const char*>> steps{
        {
            "CREATE TABLE schema_version (version INTEGER NOT NULL)",
            "CREATE TABLE history_rows ("
            " id TEXT PRIMARY KEY,"
            " kind TEXT NOT NULL,"
            " at_utc TEXT NOT NULL,"
            " technician TEXT NOT NULL,"
            " os_user TEXT NOT NULL,"
            " host TEXT NOT NULL,"
            " port TEXT NOT NULL,"
            " program_version TEXT NOT NULL,"
            " device_id TEXT NOT NULL,"
            " tag TEXT NOT NULL,"
            " content TEXT NOT NULL,"
            " refers_to TEXT NOT NULL)",
            "CREATE INDEX history_rows_device_time ON history_rows (device_id, at_utc)",
            "CREATE INDEX history_rows_tag ON history_rows (tag)",
        },
        {
            "CREATE INDEX history_rows_kind ON history_rows (kind)",
        },
    };
    return steps;
}

bool IsPostgres(const QSqlDatabase& db) {
    return db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

bool Exec(QSqlDatabase& db, const QString& sql, QString& error) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        error = QStringLiteral("%1: %2").arg(sql, query.lastError().text());
        return false;
    }
    return true;
}

}  // namespace

int LatestSchemaVersion() {
    return static_cast<int>(Steps().size());
}

int SchemaVersion(QSqlDatabase& db, QString& error) {
    if (!db.tables().contains(QStringLiteral("schema_version"))) return 0;
    // One row per step taken: the schema's history, added to and never rewritten.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !query.next()) {
        error = QStringLiteral("версия схемы не прочитана: %1").arg(query.lastError().text());
        return -1;
    }
    return query.value(0).toInt();
}

bool UpgradeSchema(QSqlDatabase& db, int target, QString& error) {
    const int latest = LatestSchemaVersion();
    if (target > latest) target = latest;
    // SQLite: take the write lock at once, so that two programs opening a new file do not
    // both start creating it (a deferred transaction would fail to upgrade its lock).
    const bool postgres = IsPostgres(db);
    const QString begin = postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
    if (!Exec(db, begin, error)) return false;
    auto fail = [&db]() {
        QString ignored;
        Exec(db, QStringLiteral("ROLLBACK"), ignored);
        return false;
    };
    // PostgreSQL: one program at a time creates or upgrades the tables.
    if (postgres && !Exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(4470330626)"), error))
        return fail();
    const int version = SchemaVersion(db, error);
    if (version < 0) return fail();
    if (version > latest) {
        error = QStringLiteral("база истории имеет версию схемы %1, новее, чем у этой программы (%2)")
                    .arg(version)
                    .arg(latest);
        return fail();
    }
    for (int step = version; step < target; ++step) {
        for (const char* sql : Steps()[static_cast<size_t>(step)]) {
            if (!Exec(db, QString::fromLatin1(sql), error)) return fail();
        }
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        insert.addBindValue(step + 1);
        if (!insert.exec()) {
            error = QStringLiteral("версия схемы не записана: %1").arg(insert.lastError().text());
            return fail();
        }
    }
    return Exec(db, QStringLiteral("COMMIT"), error) || fail();
}

}  // namespace dorvane::history
