/*
 * Keeps gauge history rows either in a local SQLite file or on a PostgreSQL server, chosen by the
 * address's scheme. Open parses the address, opens a uniquely named Qt SQL connection and brings
 * the schema up to date. The returned store owns that connection until destruction. Append stores
 * a batch in one transaction and skips ids already present. Rows reads them back filtered and in
 * time order through the shared column list.
 */
#include "history/HistoryStore.h"

#include "history/HistorySchema.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace dorvane::history {

namespace {

// Used twice: as SQLite's own busy wait, and as the deadline for retrying the WAL switch.
constexpr int kBusyTimeoutMs = 5000;

// The order here is the order Append binds values and RowFrom reads indices 0..11. The three must
// change together.
const char kColumns[] =
    "id, kind, at_utc, technician, os_user, host, port, program_version, device_id, tag, "
    "content, refers_to";

bool SetUpSqlite(QSqlDatabase& db, const QString& path, QString& error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("папка «%1» не создана").arg(folder);
        return false;
    }
    db.setDatabaseName(path);
    // Another program writing at the same moment is waited for, not reported at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open()) {
        error = QStringLiteral("«%1» не открыт: %2").arg(path, db.lastError().text());
        return false;
    }
    // WAL: readers do not stop a writer, and a crash leaves the file whole.
    // The switch takes the file to itself and may be refused while another program opens it
    // at the same moment, without waiting for the busy time-out: it is tried again meanwhile.
    QSqlQuery query(db);
    QDeadlineTimer deadline(kBusyTimeoutMs);
    bool switched = false;
    while (!(switched = query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && query.next()) &&
           !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    if (!switched) {
        error = QStringLiteral("«%1»: %2").arg(path, query.lastError().text());
        return false;
    }
    if (query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        error = QStringLiteral("«%1»: журнал WAL не включён (%2)").arg(path, query.value(0).toString());
        return false;
    }
    return true;
}

// Without a user in the address, no user name is set and the driver picks one. The options are the
// key=value list built by ParsePostgresUrl.
bool SetUpPostgres(QSqlDatabase& db, const PostgresAddress& address, QString& error) {
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.database);
    if (!address.user.isEmpty()) db.setUserName(address.user);
    db.setConnectOptions(address.options);
    if (!db.open()) {
        error = QStringLiteral("сервер %1:%2, база «%3»: %4")
                    .arg(address.host)
                    .arg(address.port)
                    .arg(address.database, db.lastError().text());
        return false;
    }
    return true;
}

// An empty text is stored as such, not as NULL (which a null QString would bind as).
QString NotNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// Indices follow kColumns. An unknown kind leaves the row as Visit but still returns it. Only the
// first such fault is written to error, so one bad row does not hide the rest of the result.
HistoryRow RowFrom(const QSqlQuery& query, QString& error) {
    HistoryRow row;
    row.id = query.value(0).toString();
    const QString kind = query.value(1).toString();
    if (auto k = KindFromText(kind)) {
        row.kind = *k;
    } else if (error.isEmpty()) {
        error = QStringLiteral("строка %1: неизвестный вид «%2»").arg(row.id, kind);
    }
    row.atUtc = TimeFromText(query.value(2).toString());
    row.technician = query.value(3).toString();
    row.osUser = query.value(4).toString();
    row.host = query.value(5).toString();
    row.port = query.value(6).toString();
    row.programVersion = query.value(7).toString();
    row.deviceId = query.value(8).toString();
    row.tag = query.value(9).toString();
    row.content = query.value(10).toString();
    row.refersTo = query.value(11).toString();
    return row;
}

}  // namespace

// Any other text, including a bare path, is taken as a SQLite file.
bool IsPostgresUrl(const QString& url) {
    return url.startsWith(QLatin1String("postgresql://")) || url.startsWith(QLatin1String("postgres://"));
}

bool ParsePostgresUrl(const QString& text, PostgresAddress& address, QString& error) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        error = QStringLiteral("адрес сервера истории не понят: %1").arg(url.errorString());
        return false;
    }
    const QUrlQuery query(url);
    // A password written into the settings would lie there for anyone to read.
    if (!url.password().isEmpty() || query.hasQueryItem(QStringLiteral("password"))) {
        error = QStringLiteral(
            "в адресе сервера истории есть пароль; пароль хранят в файле паролей PostgreSQL "
            "(~/.pgpass, PGPASSFILE) или в файле служб, не в адресе");
        return false;
    }
    address.user = url.userName();
    address.host = url.host();
    // The port defaults to 5432 when the address gives none. The path "/gauges" becomes the
    // database "gauges". A path of "/" alone becomes empty and is refused just below.
    address.port = url.port(5432);
    address.database = url.path();
    if (address.database.startsWith(QLatin1Char('/'))) address.database.remove(0, 1);
    if (address.database.isEmpty()) {
        error = QStringLiteral("в адресе сервера истории нет имени базы");
        return false;
    }
    QStringList options;
    // Items are checked after full decoding, so a separator written as a percent escape is caught
    // too.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // The options reach libpq as key=value pairs: a value with a separator in it would
        // add pairs the address does not show.
        if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char(' ')) ||
            value.contains(QLatin1Char('=')) || key.contains(QLatin1Char('='))) {
            error = QStringLiteral("в адресе сервера истории недопустимое значение «%1»").arg(key);
            return false;
        }
        options << key + QLatin1Char('=') + value;
    }
    // An unreachable server is reported within seconds, not after the system's minutes.
    if (!query.hasQueryItem(QStringLiteral("connect_timeout"))) options << QStringLiteral("connect_timeout=10");
    address.options = options.join(QLatin1Char(';'));
    return true;
}

std::unique_ptr<HistoryStore> HistoryStore::Open(const QString& url, QString& error) {
    const bool postgres = IsPostgresUrl(url);
    PostgresAddress address;
    if (postgres && !ParsePostgresUrl(url, address, error)) return nullptr;
    const QString driver = postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    // The driver is checked before a connection is registered, so this failure leaves nothing
    // behind to remove.
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        error = QStringLiteral("нет драйвера Qt SQL %1 (пакет %2)")
                    .arg(driver, postgres ? QStringLiteral("libqt6sql6-psql")
                                          : QStringLiteral("libqt6sql6-sqlite"));
        return nullptr;
    }
    // A fresh UUID in the name lets several stores, or a store reopened before the old one is
    // gone, hold connections side by side.
    const QString connection =
        QStringLiteral("dorvane_history_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // From here on the store owns the connection and removes it whatever happens.
    std::unique_ptr<HistoryStore> store(new HistoryStore(connection));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection);
    const bool ready = postgres ? SetUpPostgres(db, address, error) : SetUpSqlite(db, url, error);
    if (!ready || !UpgradeSchema(db, LatestSchemaVersion(), error)) return nullptr;
    return store;
}

HistoryStore::HistoryStore(QString connection) : connection_(std::move(connection)) {}

HistoryStore::~HistoryStore() {
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

// Every row is checked before the transaction starts, so one faulty row stores none of the batch.
// An empty batch commits an empty transaction and returns true.
bool HistoryStore::Append(const std::vector<HistoryRow>& rows, QString& error) {
    for (const HistoryRow& row : rows) {
        error = RowFault(row);
        if (!error.isEmpty()) return false;
    }
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) {
        error = db.lastError().text();
        return false;
    }
    QSqlQuery insert(db);
    // ON CONFLICT (id) DO NOTHING is accepted by both engines. A row sent again with an id already
    // stored is skipped without failing the batch.
    const QString sql = QStringLiteral(
                            "INSERT INTO history_rows (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                            "ON CONFLICT (id) DO NOTHING")
                            .arg(QLatin1String(kColumns));
    bool ok = insert.prepare(sql);
    // One prepared statement is rebound for each row. The loop stops at the first failed insert,
    // and the whole batch is then rolled back.
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        const HistoryRow& row = rows[i];
        insert.addBindValue(NotNull(row.id));
        insert.addBindValue(KindText(row.kind));
        insert.addBindValue(TimeText(row.atUtc));
        insert.addBindValue(NotNull(row.technician));
        insert.addBindValue(NotNull(row.osUser));
        insert.addBindValue(NotNull(row.host));
        insert.addBindValue(NotNull(row.port));
        insert.addBindValue(NotNull(row.programVersion));
        insert.addBindValue(NotNull(row.deviceId));
        insert.addBindValue(NotNull(row.tag));
        insert.addBindValue(NotNull(row.content));
        insert.addBindValue(NotNull(row.refersTo));
        ok = insert.exec();
    }
    if (!ok) {
        error = QStringLiteral("строки не добавлены: %1").arg(insert.lastError().text());
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        error = QStringLiteral("строки не добавлены: %1").arg(db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

std::vector<HistoryRow> HistoryStore::Rows(const RowFilter& filter, QString& error) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    // "WHERE 1 = 1" lets each filter add " AND ..." unconditionally. Binds are added below in the
    // same order the conditions were appended.
    QString sql = QStringLiteral("SELECT %1 FROM history_rows WHERE 1 = 1").arg(QLatin1String(kColumns));
    if (!filter.deviceId.isEmpty()) sql += QStringLiteral(" AND device_id = ?");
    if (!filter.tag.isEmpty()) sql += QStringLiteral(" AND tag = ?");
    // `since` is compared as text. This orders correctly because TimeText gives every stored time
    // the same fixed-width UTC form.
    if (filter.since.isValid()) sql += QStringLiteral(" AND at_utc >= ?");
    // The id breaks ties between rows with the same time, so repeated reads return rows in the
    // same order.
    sql += QStringLiteral(" ORDER BY at_utc, id");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    if (!filter.deviceId.isEmpty()) query.addBindValue(filter.deviceId);
    if (!filter.tag.isEmpty()) query.addBindValue(filter.tag);
    if (filter.since.isValid()) query.addBindValue(TimeText(filter.since));
    std::vector<HistoryRow> rows;
    if (!ok || !query.exec()) {
        error = QStringLiteral("история не прочитана: %1").arg(query.lastError().text());
        return rows;
    }
    while (query.next()) rows.push_back(RowFrom(query, error));
    return rows;
}

}  // namespace dorvane::history
