// The live-readings CSV file as other programs read it, with no options given: sqlite3's
// `.import --csv` into a fresh database and Python's csv.DictReader each find the header on
// the first line, every column and every row, the gauge's id and tag in each row, whatever
// commas or quotes the tag holds.

#include "calib/qt/LiveCsvFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace dorvane::calib::ui;

namespace
{

using Row = std::map<std::string, std::string>; // column name to value

struct Table
{
    std::vector<std::string> columns;
    std::vector<Row> rows;
};

// The columns as the file names them, in order.
std::vector<std::string> Columns()
{
    std::vector<std::string> columns(1);
    for (const char* c = kLiveCsvColumns; *c != '\0'; ++c)
    {
        if (*c == ',')
            columns.emplace_back();
        else
            columns.back().push_back(*c);
    }
    return columns;
}

// What a program printed as JSON, or null with the reason recorded as a failure.
QJsonDocument RunForJson(const QString& program, const QStringList& arguments, const char* package)
{
    QProcess process;
    process.start(program, arguments);
    const bool ran = process.waitForFinished(60000);
    EXPECT_TRUE(ran && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " (Debian package " << package
        << ") is needed: " << process.readAllStandardError().toStdString();
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json;
}

Row RowOf(const QJsonObject& object)
{
    Row row;
    for (auto it = object.begin(); it != object.end(); ++it)
        row[it.key().toStdString()] = it.value().toString().toStdString();
    return row;
}

// The file imported by sqlite3 into a new table of a new database: the table's columns in
// order and its rows.
Table ReadBySqlite(const QString& csv, const QString& folder)
{
    const QString database = folder + QStringLiteral("/readings.db");
    // No ~/.sqliterc: the import as anyone's sqlite3 does it.
    const QStringList sqlite = {QStringLiteral("-init"), QStringLiteral("/dev/null"),
                                QStringLiteral("-json"), database};
    const QJsonDocument columns = RunForJson(
        QStringLiteral("sqlite3"),
        sqlite + QStringList{QStringLiteral(".import --csv '%1' readings").arg(csv),
                             QStringLiteral("SELECT name FROM pragma_table_info('readings') "
                                            "ORDER BY cid")},
        "sqlite3");
    const QJsonDocument rows = RunForJson(
        QStringLiteral("sqlite3"),
        sqlite + QStringList{QStringLiteral("SELECT * FROM readings ORDER BY rowid")}, "sqlite3");
    Table table;
    for (const QJsonValue& column : columns.array())
        table.columns.push_back(
            column.toObject().value(QStringLiteral("name")).toString().toStdString());
    for (const QJsonValue& row : rows.array())
        table.rows.push_back(RowOf(row.toObject()));
    return table;
}

// The file read by Python's csv.DictReader, as its documentation opens a file that may start
// with a byte-order mark.
Table ReadByPython(const QString& csv)
{
    const char* script = R"(
import csv, json, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    reader = csv.DictReader(f)
    rows = list(reader)
    json.dump({'columns': reader.fieldnames, 'rows': rows}, sys.stdout, ensure_ascii=False)
)";
    const QJsonObject all =
        RunForJson(QStringLiteral("python3"),
                   {QStringLiteral("-I"), QStringLiteral("-c"), QString::fromUtf8(script), csv},
                   "python3")
            .object();
    Table table;
    for (const QJsonValue& name : all.value(QStringLiteral("columns")).toArray())
        table.columns.push_back(name.toString().toStdString());
    for (const QJsonValue& row : all.value(QStringLiteral("rows")).toArray())
    {
        // A line with more fields than the header puts the rest under the key null.
        EXPECT_FALSE(row.toObject().contains(QStringLiteral("null")));
        table.rows.push_back(RowOf(row.toObject()));
    }
    return table;
}

// The row of a reading as the file should give it back.
Row Expected(const LiveCsvRow& r, const std::string& deviceId, const std::string& tag)
{
    const auto number = [](const char* format, double value)
    {
        if (!std::isfinite(value))
            return std::string();
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    const std::vector<std::string> columns = Columns();
    const std::vector<std::string> values = {r.time,
                                             number("%.4f", r.strainCode),
                                             number("%.4f", r.tempCode),
                                             number("%.3f", r.temperature),
                                             number("%.3f", r.weight),
                                             number("%.3f", r.levelPercent),
                                             number("%.2f", r.levelMm),
                                             number("%.4f", r.current),
                                             r.strainStable ? "1" : "0",
                                             r.tempStable ? "1" : "0",
                                             deviceId,
                                             tag};
    EXPECT_EQ(values.size(), columns.size());
    Row row;
    for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i)
        row[columns[i]] = values[i];
    return row;
}

} // namespace

TEST(LiveCsvFile, HeaderFirstAndTheGaugeInEveryRow)
{
    const double nan = std::nan("");
    // A reading the dialog could not convert (no coefficients yet) leaves its fields empty.
    const std::vector<LiveCsvRow> readings = {
        {"2026-12-17T10:00:00.125+03:00", 123456.5, 2345.25, 21.5, 1234.5, 42.125, 512.25, 10.74,
         true, false},
        {"2026-12-17T10:00:00.625+03:00", 123457.75, 2345.5, 21.625, nan, nan, nan, nan, false,
         true},
        {"2026-12-17T10:00:01.125+03:00", -1.5, 0.0, -40.0, -0.5, 0.0, 0.0, 4.0, true, true},
    };
    struct Case
    {
        const char* what;
        std::string deviceId;
        std::string tag;
    };
    const Case cases[] = {
        {"plain tag, padded", "e0 e1 01 92 05", "LT-101  "},
        {"comma and quotes", "e0 e1 01 92 05", "A,\"B\",C"},
        {"nothing read of the gauge", "", ""},
        {"quote first and a line end", "e0 e1 01 92 06", "\"X\r\nY"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Показания.csv"));
        LiveCsvFile file;
        std::string error;
        ASSERT_TRUE(file.Open(path.toStdString(), c.deviceId, c.tag, error)) << error;
        for (const LiveCsvRow& r : readings)
        {
            ASSERT_TRUE(file.Write(r, error)) << error;
        }
        file.Close();

        QFile raw(path);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const std::string bytes = raw.readAll().toStdString();
        EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")),
                  std::string("\xEF\xBB\xBF") + kLiveCsvColumns)
            << "a byte-order mark, then the header";

        std::vector<Row> expected;
        for (const LiveCsvRow& r : readings)
            expected.push_back(Expected(r, c.deviceId, c.tag));
        const Table bySqlite = ReadBySqlite(path, dir.path());
        // sqlite3 drops the mark before the first column's name (3.40.1 here): checked, not
        // assumed.
        EXPECT_EQ(bySqlite.columns, Columns()) << "sqlite3";
        EXPECT_EQ(bySqlite.rows, expected) << "sqlite3";
        const Table byPython = ReadByPython(path);
        EXPECT_EQ(byPython.columns, Columns()) << "python3";
        EXPECT_EQ(byPython.rows, expected) << "python3";
    }
}
