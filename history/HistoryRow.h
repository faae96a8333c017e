#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace dorvane::history {

// What a row tells of a gauge.
enum class RowKind { Visit, Write, Calibration, Check, Certificate };

// The stored word of a kind ("visit", ...), and back (nothing for an unknown word).
QString KindText(RowKind kind);
std::optional<RowKind> KindFromText(const QString& text);

// One event in a gauge's history. The id is made where the row is made (the laptop), so the
// same row sent twice is recognised and kept once.
struct HistoryRow {
    QString id;  // QUuid text
    RowKind kind = RowKind::Visit;
    QDateTime atUtc;
    QString technician;
    QString osUser;
    QString host;
    QString port;
    QString programVersion;
    QString deviceId;  // 6 upper-case hex digits
    QString tag;
    QString content;   // JSON text
    QString refersTo;  // id of another row, or empty

    bool operator==(const HistoryRow&) const = default;
};

// The time as stored: ISO 8601 in UTC with milliseconds and Z, so that text order is time order.
QString TimeText(const QDateTime& atUtc);
QDateTime TimeFromText(const QString& text);

// Whether the device id is 6 upper-case hex digits.
bool IsDeviceId(const QString& deviceId);

// Why a row may not be stored, or empty when it may.
QString RowFault(const HistoryRow& row);

}  // namespace dorvane::history
