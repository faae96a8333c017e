/*
 * Reads and writes the reference-weight book as one JSON object with a "weights" array and a
 * "ties" array. ReadWeightBook checks each weight with ReadWeight and each tie's button and grams.
 * It stops at the first bad entry, so a book is either read whole or left empty. WriteWeightBook
 * builds the same two arrays from the in-memory book, so a written file reads back through the
 * same keys. TiedTo answers lookups on a loaded book.
 */
#include "core/WeightBook.h"

#include "base/TextFormat.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace dorvane::core
{

namespace
{
QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Fills w field by field and stops at the first bad one with a Russian reason. A missing "nominal"
// defaults to NaN, so an absent nominal fails the same finite-and-above-0 test as a zero or
// negative one. An absent or empty "validUntil" leaves w.validUntil as it was. Any other text must
// parse as an ISO date.
bool ReadWeight(const QJsonObject& o, calib::ReferenceWeight& w, std::string& error)
{
    w.id = o.value(QStringLiteral("id")).toString().trimmed().toStdString();
    if (w.id.empty())
    {
        error = "гиря без обозначения";
        return false;
    }
    w.nominal = o.value(QStringLiteral("nominal")).toDouble(std::nan(""));
    if (!std::isfinite(w.nominal) || w.nominal <= 0)
    {
        error = base::FormatText("гиря «%s»: номинал не число больше 0", w.id.c_str());
        return false;
    }
    const std::string className = o.value(QStringLiteral("class")).toString().toStdString();
    const auto weightClass = calib::WeightClassFromName(className);
    if (!weightClass)
    {
        error = base::FormatText("гиря «%s»: неизвестный класс «%s»", w.id.c_str(),
                                 className.c_str());
        return false;
    }
    w.weightClass = *weightClass;
    w.certificate = o.value(QStringLiteral("certificate")).toString().toStdString();
    const std::string until = o.value(QStringLiteral("validUntil")).toString().toStdString();
    if (!until.empty())
    {
        const auto date = calib::CalendarDate::FromIso(until);
        if (!date)
        {
            error = base::FormatText("гиря «%s»: «%s» не дата", w.id.c_str(), until.c_str());
            return false;
        }
        w.validUntil = *date;
    }
    return true;
}
} // namespace

// Only the first tie for the button is looked at. The grams are compared exactly. A tie made at
// 500 g therefore gives nothing once the button's weight reads 500.5, and no later tie for the
// same button is tried.
std::vector<std::string> WeightBook::TiedTo(int button, double grams) const
{
    for (const WeightTie& tie : ties)
        if (tie.button == button)
            return tie.grams == grams ? tie.ids : std::vector<std::string>{};
    return {};
}

// Follows the program settings file's folder, so a test or profile that moves the settings file
// moves the weight book with it.
QString WeightBookPath()
{
    return QFileInfo(SettingsStore::ProgramSettings().FilePath())
        .dir()
        .filePath(QStringLiteral("weights.json"));
}

bool ReadWeightBook(const QString& path, WeightBook& book, std::string& error)
{
    // The book is cleared before anything is read. Every failing return below then leaves it
    // empty, and `read` is moved in only after all entries passed.
    book = {};
    QFile file(path);
    // A missing file is not an error: it is the empty book of a technician who has saved nothing
    // yet.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
    {
        error = file.errorString().toStdString();
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject())
    {
        error = "не JSON: " + parse.errorString().toStdString();
        return false;
    }
    WeightBook read;
    // A missing or non-array "weights" value gives an empty array, so the loop simply does not
    // run.
    for (const QJsonValue& v : document.object().value(QStringLiteral("weights")).toArray())
    {
        calib::ReferenceWeight w;
        if (!ReadWeight(v.toObject(), w, error))
            return false;
        read.weights.weights.push_back(w);
    }
    for (const QJsonValue& v : document.object().value(QStringLiteral("ties")).toArray())
    {
        const QJsonObject o = v.toObject();
        WeightTie tie;
        tie.button = o.value(QStringLiteral("button")).toInt(-1);
        tie.grams = o.value(QStringLiteral("grams")).toDouble(std::nan(""));
        tie.ids = calib::SplitWeightIds(o.value(QStringLiteral("weights")).toString().toStdString());
        // The button must index one of the calibration settings' kGradLevelCount weights. A
        // missing "button" defaults to -1 and a missing "grams" to NaN, so both are caught here.
        if (tie.button < 0 || tie.button >= calib::kGradLevelCount || !std::isfinite(tie.grams))
        {
            error = "привязка к кнопке без номера кнопки или её веса";
            return false;
        }
        // A tie with no ids ties nothing and is dropped rather than kept as an empty entry.
        if (!tie.ids.empty())
            read.ties.push_back(tie);
    }
    book = std::move(read);
    return true;
}

bool WriteWeightBook(const QString& path, const WeightBook& book, std::string& error)
{
    QJsonArray weights;
    for (const calib::ReferenceWeight& w : book.weights.weights)
        weights.append(QJsonObject{
            {QStringLiteral("id"), Q(w.id)},
            {QStringLiteral("nominal"), w.nominal},
            {QStringLiteral("class"), QString::fromLatin1(calib::WeightClassName(w.weightClass))},
            {QStringLiteral("certificate"), Q(w.certificate)},
            {QStringLiteral("validUntil"), Q(w.validUntil.Iso())},
        });
    QJsonArray ties;
    for (const WeightTie& tie : book.ties)
        ties.append(QJsonObject{
            {QStringLiteral("button"), tie.button},
            {QStringLiteral("grams"), tie.grams},
            {QStringLiteral("weights"), Q(calib::JoinWeightIds(tie.ids))},
        });
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("weights"), weights},
                                  {QStringLiteral("ties"), ties}})
            .toJson();
    // A failure to create the folder is not checked here. It shows up as the QSaveFile open
    // failing just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces `path` only on commit. The short-write
    // check and commit in one condition mean a failed write leaves the old file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
    {
        error = file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace dorvane::core
