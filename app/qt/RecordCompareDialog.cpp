/*
 * Turns the differences between a saved record and a device into readable Russian: field keys
 * become titles, restore outcomes become notes and sentences, and part keys become names.
 * RecordCompareDialog stacks the sources line, optional per-part restore lines, a summary, a table
 * of the differing fields and a Close button. Passing parts turns a plain comparison into a report
 * after a restore, which adds the Запись column and the restore wording. PartsText and SummaryText
 * read the labels' texts back.
 */
#include "app/qt/RecordCompareDialog.h"

#include "app/qt/ControlIds.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// Field keys with their titles, searched one by one for an exact match; a key that is not listed
// falls back to the key itself.
const std::pair<const char*, const char*> kTitles[] = {
    {"identity.manufacturerId", "Код изготовителя"},
    {"identity.deviceType", "Тип прибора"},
    {"identity.requestPreambles", "Число преамбул запроса"},
    {"identity.universalRev", "Версия HART"},
    {"identity.deviceRev", "Версия прибора"},
    {"identity.softwareRev", "Версия прошивки"},
    {"identity.hardwareRev", "Версия аппаратуры"},
    {"identity.deviceFlags", "Флаги прибора"},
    {"identity.deviceId", "Идентификатор"},
    {"identity.identityTail", "Прочие байты идентификации"},
    {"identity", "Идентификация"},
    {"message", "Сообщение"},
    {"tag", "Метка"},
    {"descriptor", "Описание"},
    {"date", "Дата выпуска"},
    {"tagDescriptorDate", "Метка, описание, дата выпуска"},
    {"finalAssemblyNumber", "Номер сборки"},
    {"params", "Параметры"},
    {"params.displacerDiameter", "Диаметр буйка [мм]"},
    {"params.displacerMass", "Масса буйка [грамм]"},
    {"params.displacerLength", "Длина буйка [мм]"},
    {"params.liquidDensity", "Плотность жидкости [кг/м3]"},
    {"params.gasDensity", "Плотность газа [кг/м3]"},
    {"params.level0Weight", "Уровень 0% [грамм]"},
    {"params.level100Weight", "Уровень 100% [грамм]"},
    {"calibration", "Градуировочный блок"},
    {"calibration.pointCount", "Градуировка: число точек"},
    {"calibration.header1", "Градуировка: заголовок 1"},
    {"calibration.header2", "Градуировка: заголовок 2"},
    {"calibration.calibDay", "Градуировка: день"},
    {"calibration.calibMonth", "Градуировка: месяц"},
    {"calibration.calibYear", "Градуировка: год (от 1900)"},
    {"calibration.maxDiscrepancy", "Градуировка: наибольшее расхождение"},
    {"calibration.blockReserved", "Градуировка: резерв"},
    {"calibration.K0", "Градуировка: K0"},
    {"calibration.K1", "Градуировка: K1"},
    {"calibration.K2", "Градуировка: K2"},
    {"calibration.K3", "Градуировка: K3"},
    {"calibration.K4", "Градуировка: K4"},
    {"calibration.auxValue0", "Градуировка: доп. величина 0"},
    {"calibration.auxValue1", "Градуировка: доп. величина 1"},
    {"calibration.auxValue2", "Градуировка: доп. величина 2"},
    {"points", "Градуировочные точки"},
};

// Sub-field names inside a points[N] key, matched after the index has been parsed off.
const std::pair<const char*, const char*> kPointFields[] = {
    {"strainCode", "вес (код)"},
    {"tempCode", "темпер. (код)"},
    {"weight", "вес [грамм]"},
    {"pointReserved", "резерв"},
};

// Part keys with the lowercase names RecordPartsText lists them by; an unknown part keeps its key.
const std::pair<const char*, const char*> kPartNames[] = {
    {"identity", "идентификация"},
    {"message", "сообщение"},
    {"tag", "метка"},
    {"descriptor", "описание"},
    {"date", "дата выпуска"},
    {"finalAssemblyNumber", "номер сборки"},
    {"params", "параметры"},
    {"calibration", "градуировочный блок"},
    {"points", "градуировочные точки"},
};

// A value as the table shows it: texts without the blanks that pad them, "—" for nothing.
QString Shown(const std::string& value)
{
    QString text = QString::fromStdString(value);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    // The dash depends on the raw value, so a value made only of blanks shows as an empty cell
    // rather than the dash.
    return value.empty() ? QStringLiteral("—") : text;
}
} // namespace

QString RecordFieldTitle(const std::string& field)
{
    for (const auto& [key, title] : kTitles)
        if (field == key)
            return QString::fromUtf8(title);
    int index = -1;
    char name[32] = {};
    // For example, "points[2].weight" gives index 2 and name "weight", titled "Точка 3: вес
    // [грамм]"; %31s reads at most 31 characters, which leaves room for the terminator in the
    // 32-byte buffer.
    if (std::sscanf(field.c_str(), "points[%d].%31s", &index, name) == 2)
        for (const auto& [key, title] : kPointFields)
            if (std::strcmp(name, key) == 0)
                return QStringLiteral("Точка %1: %2").arg(index + 1).arg(QString::fromUtf8(title));
    // Anything unmatched, including an unknown point sub-field, is shown by its raw key.
    return QString::fromStdString(field);
}

QString RestoreNoteText(RestoreNote note)
{
    switch (note)
    {
    case RestoreNote::NotWritten:
        return QStringLiteral("не записано");
    case RestoreNote::Running:
        return QStringLiteral("не завершено");
    case RestoreNote::Confirmed:
        return QStringLiteral("подтверждено");
    case RestoreNote::NotConfirmed:
        return QStringLiteral("не подтверждено");
    case RestoreNote::Refused:
        return QStringLiteral("отклонено");
    }
    // Reached only for a value outside the listed cases, and it yields an empty text.
    return {};
}

QString RestorePartText(const RestorePart& part)
{
    struct Words
    {
        const char* name;
        const char* confirmed;
        const char* notConfirmed;
        const char* notWritten;
    };
    static const Words kWords[] = {
        {"Параметры", "Параметры записаны и подтверждены прибором.",
         "Параметры не подтверждены прибором: %1.", "Параметры не записаны."},
        {"Сообщение", "Сообщение записано и подтверждено прибором.",
         "Сообщение не подтверждено прибором: %1.", "Сообщение не записано."},
        {"Градуировка", "Градуировка записана и подтверждена прибором.",
         "Градуировка не подтверждена прибором: %1.",
         "Градуировка не записана: её запись не выбрана."},
    };
    // The target's integer value indexes kWords, so the rows must follow the order of the target
    // values.
    const Words& w = kWords[static_cast<int>(part.target)];
    switch (part.Note())
    {
    case RestoreNote::Confirmed:
        return QString::fromUtf8(w.confirmed);
    case RestoreNote::NotWritten:
        return QString::fromUtf8(w.notWritten);
    case RestoreNote::Running:
        return QStringLiteral("%1: запись ещё не завершена.").arg(QString::fromUtf8(w.name));
    case RestoreNote::Refused:
    {
        QStringList codes;
        // Each refusal becomes "команда C, код ответа R"; with no refusals, the sentence ends
        // without parentheses.
        for (const WriteRefusal& r : part.report.refusals)
            codes << QStringLiteral("команда %1, код ответа %2").arg(r.command).arg(r.code);
        return QStringLiteral("%1: прибор отклонил запись%2.")
            .arg(QString::fromUtf8(w.name),
                 codes.isEmpty() ? QString()
                                 : QStringLiteral(" (%1)").arg(codes.join(QStringLiteral("; "))));
    }
    case RestoreNote::NotConfirmed:
        // NotConfirmed falls through to the shared sentence that carries the report's reason.
        break;
    }
    return QString::fromUtf8(w.notConfirmed).arg(QString::fromStdString(part.report.reason));
}

QString RecordPartsText(const std::vector<std::string>& parts)
{
    QStringList names;
    for (const std::string& part : parts)
    {
        QString name = QString::fromStdString(part);
        for (const auto& [key, text] : kPartNames)
            if (part == key)
                name = QString::fromUtf8(text);
        names << name;
    }
    return names.join(QStringLiteral(", "));
}

RecordCompareDialog::RecordCompareDialog(const QString& title, const QString& sources,
                                         const std::vector<RecordDifference>& differences,
                                         const std::vector<RestorePart>* parts, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);

    auto* sourcesLabel = new QLabel(sources, this);
    sourcesLabel->setObjectName(ControlName(kSourcesId));
    // Plain text, so characters in a path that look like markup are shown as written.
    sourcesLabel->setTextFormat(Qt::PlainText);
    sourcesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(sourcesLabel);

    if (parts != nullptr)
    {
        QStringList lines;
        for (const RestorePart& part : *parts)
            lines << RestorePartText(part);
        // One line for each restored part, in the order the parts were given.
        parts_ = new QLabel(lines.join(QLatin1Char('\n')), this);
        parts_->setObjectName(ControlName(kPartsId));
        parts_->setTextFormat(Qt::PlainText);
        parts_->setWordWrap(true);
        layout->addWidget(parts_);
    }

    // unread counts the rows whose device value was not read; notWritable becomes true once a row
    // that was read belongs to a part the restore does not write.
    int unread = 0;
    bool notWritable = false;
    for (const RecordDifference& d : differences)
    {
        unread += d.secondUnread;
        notWritable = notWritable || (!d.secondUnread && !RestoreWritesPart(d.part));
    }
    // For example, 5 differences with 2 unread give differing 3, so the summary reads "Отличаются
    // полей: 3." followed by the unread sentence with 2.
    const int differing = static_cast<int>(differences.size()) - unread;
    QString summary;
    // With no differences, the wording depends on whether the dialog follows a restore.
    if (differences.empty())
        summary = parts != nullptr
                      ? QStringLiteral("После записи прибор хранит то же, что и файл.")
                      : QStringLiteral("Отличий нет: прибор хранит то же, что и файл.");
    else if (differing > 0)
        summary = QStringLiteral("Отличаются полей: %1.").arg(differing);
    // The separating blank is added only when a sentence stands before it, so if every difference
    // is unread the summary starts with this sentence.
    if (unread > 0)
        summary += QStringLiteral("%1Не прочитаны из прибора и не сравнивались: %2.")
                       .arg(summary.isEmpty() ? QString() : QStringLiteral(" "))
                       .arg(unread);
    // notWritable needs a row that was read, so differing is at least one and the leading blank
    // always follows a sentence.
    if (parts != nullptr && notWritable)
        summary += QStringLiteral(" Метку, описание, дату выпуска, номер сборки и идентификацию "
                                  "прибора восстановление не записывает: у прибора нет команд "
                                  "для их записи.");
    summary_ = new QLabel(summary, this);
    summary_->setObjectName(ControlName(kSummaryId));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    layout->addWidget(summary_);

    QStringList headers = {QStringLiteral("Поле"), QStringLiteral("Файл"),
                           QStringLiteral("Прибор")};
    // After a restore, a fourth column shows the write outcome of each row's part.
    if (parts != nullptr)
        headers << QStringLiteral("Запись");
    // One row for each difference, unread ones included.
    table_ = new QTableWidget(static_cast<int>(differences.size()),
                              static_cast<int>(headers.size()), this);
    table_->setObjectName(ControlName(kTableId));
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    // Rows are one text line tall with a little padding, since word wrap is off.
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    for (int row = 0; row < static_cast<int>(differences.size()); ++row)
    {
        const RecordDifference& d = differences[static_cast<std::size_t>(row)];
        QStringList cells = {RecordFieldTitle(d.field), Shown(d.first),
                             d.secondUnread ? QStringLiteral("не прочитано") : Shown(d.second)};
        if (parts != nullptr)
            cells << (d.secondUnread ? QString() : RestoreNoteText(NoteFor(d.part, *parts)));
        for (int column = 0; column < cells.size(); ++column)
            table_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    table_->resizeColumnsToContents();
    // Adds 12 pixels of slack to each column after fitting it to its content.
    for (int column = 0; column < table_->columnCount(); ++column)
        table_->setColumnWidth(column, table_->columnWidth(column) + 12);
    QHeaderView* header = table_->horizontalHeader();
    header->setStretchLastSection(true);
    // Even the narrowest column fits the longest note, "не подтверждено".
    header->setMinimumSectionSize(
        fontMetrics().horizontalAdvance(QStringLiteral("не подтверждено")) + 16);
    // With no differences, only the summary is shown.
    table_->setHidden(differences.empty());
    layout->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close =
        buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::AcceptRole);
    close->setObjectName(ControlName(kIdOk));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // Wide enough for the columns without a scroll bar on the usual rows and for the lines of
    // the sources; the wrapped lines get the height they need at that width (a top-level
    // window does not ask its labels for it).
    int columns = 0;
    for (int column = 0; column < table_->columnCount(); ++column)
        columns += table_->columnWidth(column);
    const QMargins margins = layout->contentsMargins();
    // The width is the column total plus 48, clamped to 560..900, and widened further if the
    // sources line needs it. For example, columns of 700 give 748, and columns of 300 give 560
    // when the sources line is narrower.
    const int width = std::max(std::clamp(columns + 48, 560, 900),
                               sourcesLabel->sizeHint().width() + margins.left() + margins.right());
    for (QLabel* label : {parts_, summary_})
        if (label != nullptr)
            label->setMinimumHeight(
                label->heightForWidth(width - margins.left() - margins.right()));
    // The height is the minimum when the table is hidden, and a fixed 460 otherwise.
    resize(width, differences.empty() ? minimumSizeHint().height() : 460);
}

QString RecordCompareDialog::PartsText() const
{
    // Empty when the dialog was built without parts.
    return parts_ != nullptr ? parts_->text() : QString();
}

QString RecordCompareDialog::SummaryText() const
{
    // Unlike parts_, summary_ is created by the constructor in every case.
    return summary_->text();
}
