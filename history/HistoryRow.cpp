/*
 * Converts history rows' fields to and from their stored text, and checks a row before it is
 * stored. Kinds map through one word table in both directions, times use one fixed UTC format, and
 * RowFault combines the id, time and device-id checks.
 */
#include "history/HistoryRow.h"

#include <QUuid>

#include <array>
#include <utility>

namespace dorvane::history {

namespace {

// One table serves both directions, so a kind added to the enum needs its word here, or KindText
// gives "" and KindFromText never yields it.
constexpr std::array<std::pair<RowKind, const char*>, 5> kKindWords{{
    {RowKind::Visit, "visit"},
    {RowKind::Write, "write"},
    {RowKind::Calibration, "calibration"},
    {RowKind::Check, "check"},
    {RowKind::Certificate, "certificate"},
}};

}  // namespace

QString KindText(RowKind kind) {
    for (const auto& [k, word] : kKindWords) {
        if (k == kind) return QString::fromLatin1(word);
    }
    return {};
}

std::optional<RowKind> KindFromText(const QString& text) {
    for (const auto& [k, word] : kKindWords) {
        if (text == QLatin1String(word)) return k;
    }
    return std::nullopt;
}

// Converted to UTC before formatting, so rows made in different time zones compare by text. Every
// field is zero-padded with exactly three millisecond digits, so the text keeps its width.
QString TimeText(const QDateTime& atUtc) {
    return atUtc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// Text that is not ISO 8601 with milliseconds gives an invalid QDateTime. RowFault then refuses
// such a row.
QDateTime TimeFromText(const QString& text) {
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    return t.toUTC();
}

// Lower-case hex is refused: "00ab12" fails, "00AB12" passes.
bool IsDeviceId(const QString& deviceId) {
    if (deviceId.size() != 6) return false;
    for (QChar c : deviceId) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool upper = c >= QLatin1Char('A') && c <= QLatin1Char('F');
        if (!digit && !upper) return false;
    }
    return true;
}

// Checks run in order id, time, device id, and only the first fault is returned.
QString RowFault(const HistoryRow& row) {
    if (QUuid::fromString(row.id).isNull()) return QStringLiteral("строка без кода (UUID): «%1»").arg(row.id);
    if (!row.atUtc.isValid()) return QStringLiteral("строка %1 без времени").arg(row.id);
    if (!IsDeviceId(row.deviceId))
        return QStringLiteral("строка %1: номер прибора «%2» не из 6 шестнадцатеричных цифр")
            .arg(row.id, row.deviceId);
    return {};
}

}  // namespace dorvane::history
