#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "support/PostgresServer.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

using namespace dorvane;
using history::HistoryRow;
using history::HistoryStore;
using history::RowFilter;
using history::RowKind;

namespace {

// One server for the whole program, started when a test first needs it: it takes seconds.
test::PostgresServer* server = nullptr;

test::PostgresServer& Server() {
    if (server == nullptr) server = new test::PostgresServer;
    return *server;
}

class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // libpq and SQLite find nothing of the user's own (password file, service file).
        qputenv("HOME", home_.path().toLocal8Bit());
        qunsetenv("PGSERVICEFILE");
        qunsetenv("PGPASSFILE");
    }
    void TearDown() override {
        delete server;
        server = nullptr;
    }

private:
    QTemporaryDir home_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

enum class Engine { Sqlite, Postgres };

void PrintTo(Engine engine, std::ostream* out) {
    *out << (engine == Engine::Sqlite ? "SQLite" : "PostgreSQL");
}

QDateTime At(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

HistoryRow Row(const char* deviceId, const char* tag, const char* at, RowKind kind = RowKind::Visit) {
    HistoryRow row;
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.kind = kind;
    row.atUtc = At(at);
    row.technician = QStringLiteral("Иванов И. И.");
    row.osUser = QStringLiteral("ivanov");
    row.host = QStringLiteral("laptop-7");
    row.port = QStringLiteral("/dev/ttyUSB0");
    row.programVersion = QStringLiteral("0.5.0.1");
    row.deviceId = QString::fromLatin1(deviceId);
    row.tag = QString::fromUtf8(tag);
    row.content = QStringLiteral(R"({"level": 41.5})");
    return row;
}

RowFilter Filter(const char* deviceId, const char* tag = "", const QDateTime& since = {}) {
    RowFilter filter;
    filter.deviceId = QString::fromLatin1(deviceId);
    filter.tag = QString::fromUtf8(tag);
    filter.since = since;
    return filter;
}

QStringList Ids(const std::vector<HistoryRow>& rows) {
    QStringList ids;
    for (const HistoryRow& row : rows) ids << row.id;
    return ids;
}

// A fresh database for each test, in either engine; the same tests run on both.
class HistoryStoreTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        static int count = 0;
        const QString name = QStringLiteral("history_%1").arg(++count);
        if (GetParam() == Engine::Sqlite) {
            url_ = folder_.filePath(name + QStringLiteral(".sqlite"));
            return;
        }
        ASSERT_TRUE(Server().Running()) << Server().Error().toStdString();
        QString error;
        url_ = Server().CreateDatabase(name, error);
        ASSERT_FALSE(url_.isEmpty()) << error.toStdString();
    }

    std::unique_ptr<HistoryStore> Open() {
        QString error;
        auto store = HistoryStore::Open(url_, error);
        EXPECT_TRUE(store) << error.toStdString();
        return store;
    }

    // A connection of the test's own, beside the store's, to look at or prepare the tables.
    QSqlDatabase Raw() {
        QSqlDatabase db;
        if (GetParam() == Engine::Sqlite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(url_);
        } else {
            history::PostgresAddress address;
            QString error;
            EXPECT_TRUE(history::ParsePostgresUrl(url_, address, error));
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("raw"));
            db.setHostName(address.host);
            db.setPort(address.port);
            db.setUserName(address.user);
            db.setDatabaseName(address.database);
        }
        EXPECT_TRUE(db.open());
        return db;
    }
    static void DropRaw() { QSqlDatabase::removeDatabase(QStringLiteral("raw")); }

    QTemporaryDir folder_;
    QString url_;
};

TEST_P(HistoryStoreTest, RowsComeBackWholeAndInTimeOrder) {
    auto store = Open();
    ASSERT_TRUE(store);
    HistoryRow later = Row("0A1B2C", "LT-101", "2026-03-02T10:00:00.250Z", RowKind::Calibration);
    HistoryRow earlier = Row("0A1B2C", "LT-101", "2026-03-01T08:30:15.007Z", RowKind::Visit);
    HistoryRow certificate = Row("0A1B2C", "LT-101", "2026-03-02T10:05:00.000Z", RowKind::Certificate);
    certificate.refersTo = later.id;
    HistoryRow check = Row("0A1B2C", "LT-101", "2026-03-02T10:01:00.000Z", RowKind::Check);
    HistoryRow write = Row("0A1B2C", "LT-101", "2026-03-01T09:00:00.000Z", RowKind::Write);
    QString error;
    ASSERT_TRUE(store->Append({later, certificate, earlier, check, write}, error)) << error.toStdString();

    const auto rows = store->Rows({}, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], earlier);
    EXPECT_EQ(rows[1], write);
    EXPECT_EQ(rows[2], later);
    EXPECT_EQ(rows[3], check);
    EXPECT_EQ(rows[4], certificate);
    EXPECT_EQ(rows[0].atUtc.timeSpec(), Qt::UTC);

    // Written with milliseconds and Z, so that the text's order is the time's.
    QSqlDatabase raw = Raw();
    {
        QSqlQuery query(raw);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT at_utc, kind FROM history_rows ORDER BY at_utc")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("2026-03-01T08:30:15.007Z"));
        EXPECT_EQ(query.value(1).toString(), QStringLiteral("visit"));
    }
    raw.close();
    raw = {};
    DropRaw();
}

TEST_P(HistoryStoreTest, SameRowsSentAgainAddNothing) {
    auto store = Open();
    ASSERT_TRUE(store);
    const std::vector<HistoryRow> rows{Row("0A1B2C", "LT-101", "2026-03-01T08:00:00.000Z"),
                                       Row("0A1B2C", "LT-101", "2026-03-01T09:00:00.000Z")};
    QString error;
    ASSERT_TRUE(store->Append(rows, error)) << error.toStdString();
    ASSERT_TRUE(store->Append(rows, error)) << error.toStdString();
    // A row with a known id is kept as first stored, whatever the later copy says.
    HistoryRow changed = rows[0];
    changed.content = QStringLiteral(R"({"level": 99})");
    HistoryRow fresh = Row("0A1B2C", "LT-101", "2026-03-01T10:00:00.000Z");
    ASSERT_TRUE(store->Append({changed, fresh}, error)) << error.toStdString();

    const auto stored = store->Rows({}, error);
    EXPECT_EQ(Ids(stored), (QStringList{rows[0].id, rows[1].id, fresh.id}));
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0].content, rows[0].content);
}

TEST_P(HistoryStoreTest, AFaultyRowAddsNoneOfItsBatch) {
    auto store = Open();
    ASSERT_TRUE(store);
    HistoryRow bad = Row("0a1b2c", "LT-101", "2026-03-01T09:00:00.000Z");
    QString error;
    EXPECT_FALSE(store->Append({Row("0A1B2C", "LT-101", "2026-03-01T08:00:00.000Z"), bad}, error));
    EXPECT_TRUE(error.contains(QStringLiteral("0a1b2c"))) << error.toStdString();
    error.clear();
    EXPECT_TRUE(store->Rows({}, error).empty());
}

TEST_P(HistoryStoreTest, TextsWithQuotesAndSqlAreStoredAsTheyAre) {
    auto store = Open();
    ASSERT_TRUE(store);
    const char* const texts[] = {
        "'); DROP TABLE history_rows; --",
        "O'Brien \"Ltd\"; 5",
        "LT-1'; DELETE FROM history_rows WHERE '1'='1",
        "уровень \\ 50% _ ? $1 :name",
    };
    std::vector<HistoryRow> rows;
    int minute = 0;
    for (const char* text : texts) {
        HistoryRow row = Row("0A1B2C", text, "2026-03-01T08:00:00.000Z");
        row.atUtc = row.atUtc.addSecs(60 * ++minute);
        row.technician = QString::fromUtf8(text);
        row.content = QStringLiteral(R"({"note": "%1"})").arg(QString::fromUtf8(text).replace('"', "\\\""));
        rows.push_back(row);
    }
    QString error;
    ASSERT_TRUE(store->Append(rows, error)) << error.toStdString();
    for (const HistoryRow& row : rows) {
        SCOPED_TRACE(row.tag.toStdString());
        const auto found = store->Rows(Filter("", row.tag.toUtf8().constData()), error);
        ASSERT_EQ(found.size(), 1u) << error.toStdString();
        EXPECT_EQ(found[0], row);
    }
    EXPECT_EQ(store->Rows({}, error).size(), rows.size());
}

TEST_P(HistoryStoreTest, FilterByGaugeTagAndTime) {
    auto store = Open();
    ASSERT_TRUE(store);
    const std::vector<HistoryRow> rows{
        Row("0A1B2C", "LT-101", "2025-06-01T08:00:00.000Z"),  // 0
        Row("0A1B2C", "LT-101", "2026-03-01T08:00:00.000Z"),  // 1
        Row("FFFFFF", "LT-101", "2026-03-01T09:00:00.000Z"),  // 2: the tag moved to a new gauge
        Row("FFFFFF", "LT-202", "2026-04-01T08:00:00.000Z"),  // 3
    };
    QString error;
    ASSERT_TRUE(store->Append(rows, error)) << error.toStdString();
    const struct {
        const char* name;
        RowFilter filter;
        std::vector<int> expected;
    } cases[] = {
        {"all", {}, {0, 1, 2, 3}},
        {"gauge", Filter("0A1B2C"), {0, 1}},
        {"tag", Filter("", "LT-101"), {0, 1, 2}},
        {"since, the moment itself included", Filter("", "", At("2026-03-01T09:00:00.000Z")), {2, 3}},
        {"since, in another time zone", Filter("", "", At("2026-03-01T12:00:00.000+03:00")), {2, 3}},
        {"gauge and tag", Filter("FFFFFF", "LT-101"), {2}},
        {"gauge and since", Filter("0A1B2C", "", At("2026-01-01T00:00:00.000Z")), {1}},
        {"unknown gauge", Filter("123456"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected;
        for (int i : c.expected) expected << rows[static_cast<size_t>(i)].id;
        EXPECT_EQ(Ids(store->Rows(c.filter, error)), expected);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

TEST_P(HistoryStoreTest, EveryEarlierSchemaIsBroughtUpToDate) {
    const int latest = history::LatestSchemaVersion();
    ASSERT_GE(latest, 2);
    for (int from = 0; from < latest; ++from) {
        SCOPED_TRACE(from);
        if (from > 0) SetUp();  // a fresh database for each earlier version
        const HistoryRow kept = Row("0A1B2C", "LT-101", "2026-03-01T08:00:00.000Z");
        {
            QSqlDatabase raw = Raw();
            QString error;
            ASSERT_TRUE(history::UpgradeSchema(raw, from, error)) << error.toStdString();
            EXPECT_EQ(history::SchemaVersion(raw, error), from);
            if (from >= 1) {
                // A row written by the program of that version.
                QSqlQuery insert(raw);
                ASSERT_TRUE(insert.prepare(QStringLiteral(
                    "INSERT INTO history_rows VALUES (?, 'visit', ?, ?, ?, ?, ?, ?, ?, ?, ?, '')")));
                for (const QString& v : {kept.id, history::TimeText(kept.atUtc), kept.technician,
                                         kept.osUser, kept.host, kept.port, kept.programVersion,
                                         kept.deviceId, kept.tag, kept.content}) {
                    insert.addBindValue(v);
                }
                ASSERT_TRUE(insert.exec());
            }
            raw.close();
        }
        DropRaw();

        auto store = Open();
        ASSERT_TRUE(store);
        QString error;
        const auto rows = store->Rows({}, error);
        EXPECT_EQ(Ids(rows), from >= 1 ? QStringList{kept.id} : QStringList{});
        {
            QSqlDatabase raw = Raw();
            EXPECT_EQ(history::SchemaVersion(raw, error), latest);
            EXPECT_TRUE(raw.tables().contains(QStringLiteral("history_rows")));
            raw.close();
        }
        DropRaw();
    }
}

TEST_P(HistoryStoreTest, NewerSchemaIsRefusedAndLeftAlone) {
    const int latest = history::LatestSchemaVersion();
    {
        auto store = Open();
        ASSERT_TRUE(store);
        QString error;
        ASSERT_TRUE(store->Append({Row("0A1B2C", "LT-101", "2026-03-01T08:00:00.000Z")}, error));
    }
    {
        QSqlDatabase raw = Raw();
        QSqlQuery insert(raw);
        ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO schema_version VALUES (%1)").arg(latest + 1)));
        raw.close();
    }
    DropRaw();

    auto read = [&] {
        if (GetParam() == Engine::Sqlite) {
            QFile file(url_);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            return file.readAll();
        }
        QByteArray versions;
        {
            QSqlDatabase raw = Raw();
            QSqlQuery query(raw);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT version FROM schema_version ORDER BY version")));
            while (query.next()) versions += query.value(0).toByteArray() + ' ';
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM history_rows")));
            EXPECT_TRUE(query.next());
            versions += "rows " + query.value(0).toByteArray();
            raw.close();
        }
        DropRaw();
        return versions;
    };
    const QByteArray before = read();
    ASSERT_FALSE(before.isEmpty());
    if (GetParam() == Engine::Sqlite) {
        EXPECT_FALSE(QFile::exists(url_ + QStringLiteral("-wal")));
    }

    QString error;
    EXPECT_FALSE(HistoryStore::Open(url_, error));
    EXPECT_TRUE(error.contains(QStringLiteral("версию схемы %1, новее, чем у этой программы (%2)")
                                   .arg(latest + 1)
                                   .arg(latest)))
        << error.toStdString();
    EXPECT_EQ(read(), before);
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty()) << QSqlDatabase::connectionNames().join(' ').toStdString();
}

TEST_P(HistoryStoreTest, TwoProgramsOpeningANewDatabaseAtOnceBothSucceed) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) SetUp();
        std::latch start(2);
        QString errors[2];
        bool opened[2] = {false, false};
        auto open = [&](int i) {
            start.arrive_and_wait();
            opened[i] = HistoryStore::Open(url_, errors[i]) != nullptr;
        };
        std::thread first(open, 0);
        std::thread second(open, 1);
        first.join();
        second.join();
        EXPECT_TRUE(opened[0]) << errors[0].toStdString();
        EXPECT_TRUE(opened[1]) << errors[1].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryStoreTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) {
                             return std::string(info.param == Engine::Sqlite ? "Sqlite" : "Postgres");
                         });

TEST(HistorySqlite, FileIsMadeInANewFolderAndWritesAhead) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a/b/history.sqlite"));
    QString error;
    auto store = HistoryStore::Open(path, error);
    ASSERT_TRUE(store) << error.toStdString();
    ASSERT_TRUE(QFile::exists(path));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("wal"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));

    // A second store on the same file has a connection of its own and sees the first's rows;
    // each takes its connection away when it closes.
    auto second = HistoryStore::Open(path, error);
    ASSERT_TRUE(second) << error.toStdString();
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), 2);
    ASSERT_TRUE(store->Append({Row("0A1B2C", "LT-101", "2026-03-01T08:00:00.000Z")}, error));
    EXPECT_EQ(second->Rows({}, error).size(), 1u);
    store.reset();
    second.reset();
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
}

TEST(HistoryAddress, PasswordsAndStrayOptionsAreRefused) {
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"postgresql://ivanov:secret@db.example:5433/plant", false},
        {"postgresql://ivanov@db.example/plant?password=secret", false},
        {"postgresql://ivanov@db.example/plant?sslmode=verify-full%3Bpassword%3Dsecret", false},
        {"postgresql://db.example/", false},
        {"postgresql://ivanov@db.example:5433/plant?sslmode=verify-full", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        history::PostgresAddress address;
        QString error;
        EXPECT_EQ(history::ParsePostgresUrl(QString::fromLatin1(c.url), address, error), c.accepted);
        EXPECT_FALSE(error.contains(QStringLiteral("secret"))) << error.toStdString();
        if (!c.accepted) {
            EXPECT_FALSE(HistoryStore::Open(QString::fromLatin1(c.url), error));
            EXPECT_FALSE(error.isEmpty());
        }
    }
    history::PostgresAddress address;
    QString error;
    ASSERT_TRUE(history::ParsePostgresUrl(
        QStringLiteral("postgresql://ivanov@db.example:5433/plant?sslmode=verify-full"), address, error));
    EXPECT_EQ(address.user, QStringLiteral("ivanov"));
    EXPECT_EQ(address.host, QStringLiteral("db.example"));
    EXPECT_EQ(address.port, 5433);
    EXPECT_EQ(address.database, QStringLiteral("plant"));
    EXPECT_EQ(address.options, QStringLiteral("sslmode=verify-full;connect_timeout=10"));
    ASSERT_TRUE(history::ParsePostgresUrl(QStringLiteral("postgresql://h/d?connect_timeout=3"), address, error));
    EXPECT_EQ(address.options, QStringLiteral("connect_timeout=3"));
}

}  // namespace
