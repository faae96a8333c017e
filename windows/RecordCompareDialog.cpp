/*
 * Turns the keys of a record comparison into readable texts and shows them in a dialog: what a
 * field is called, the per-field restore note, one sentence per restore part, and a list of part
 * names. The dialog lays out the sources line, the optional part sentences, a summary and a table
 * of differences (field, file value, device value and, when restore parts are given, a note per
 * row). The constructor does all the work: it derives the summary counts from the differences,
 * fills the table, then sizes the window from the table's column widths. PartsText and SummaryText
 * read back the built labels.
 */
#include "windows/RecordCompareDialog.h"

#include "core/LinkTexts.h"
#include "link/ParamFields.h"
#include "widgets/ControlIds.h"
#include "windows/Tr.h"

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

namespace dorvane::windows
{

namespace
{
// Looked up by exact key before any other rule, so a key listed here overrides the "params." and
// "points[...]" rules of RecordFieldTitle.
const std::pair<const char*, const char*> kTitles[] = {
    {"identity.manufacturerId", QT_TRANSLATE_NOOP("Dorvane::Windows", "Код изготовителя")},
    {"identity.deviceType", QT_TRANSLATE_NOOP("Dorvane::Windows", "Тип прибора")},
    {"identity.requestPreambles", QT_TRANSLATE_NOOP("Dorvane::Windows", "Число преамбул запроса")},
    {"identity.universalRev", QT_TRANSLATE_NOOP("Dorvane::Windows", "Версия HART")},
    {"identity.deviceRev", QT_TRANSLATE_NOOP("Dorvane::Windows", "Версия прибора")},
    {"identity.softwareRev", QT_TRANSLATE_NOOP("Dorvane::Windows", "Версия прошивки")},
    {"identity.hardwareRev", QT_TRANSLATE_NOOP("Dorvane::Windows", "Версия аппаратуры")},
    {"identity.deviceFlags", QT_TRANSLATE_NOOP("Dorvane::Windows", "Флаги прибора")},
    {"identity.deviceId", QT_TRANSLATE_NOOP("Dorvane::Windows", "Идентификатор")},
    {"identity.identityTail", QT_TRANSLATE_NOOP("Dorvane::Windows", "Прочие байты идентификации")},
    {"identity", QT_TRANSLATE_NOOP("Dorvane::Windows", "Идентификация")},
    {"message", QT_TRANSLATE_NOOP("Dorvane::Windows", "Сообщение")},
    {"tag", QT_TRANSLATE_NOOP("Dorvane::Windows", "Метка")},
    {"descriptor", QT_TRANSLATE_NOOP("Dorvane::Windows", "Описание")},
    {"date", QT_TRANSLATE_NOOP("Dorvane::Windows", "Дата выпуска")},
    {"tagDescriptorDate", QT_TRANSLATE_NOOP("Dorvane::Windows", "Метка, описание, дата выпуска")},
    {"finalAssemblyNumber", QT_TRANSLATE_NOOP("Dorvane::Windows", "Номер сборки")},
    {"params", QT_TRANSLATE_NOOP("Dorvane::Windows", "Параметры")},
    {"calibration", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировочный блок")},
    {"calibration.pointCount", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: число точек")},
    {"calibration.header1", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: заголовок 1")},
    {"calibration.header2", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: заголовок 2")},
    {"calibration.calibDay", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: день")},
    {"calibration.calibMonth", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: месяц")},
    {"calibration.calibYear", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: год (от 1900)")},
    {"calibration.maxDiscrepancy",
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: наибольшее расхождение")},
    {"calibration.blockReserved", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: резерв")},
    {"calibration.K0", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: K0")},
    {"calibration.K1", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: K1")},
    {"calibration.K2", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: K2")},
    {"calibration.K3", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: K3")},
    {"calibration.K4", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: K4")},
    {"calibration.auxValue0",
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: доп. величина 0")},
    {"calibration.auxValue1",
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: доп. величина 1")},
    {"calibration.auxValue2",
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка: доп. величина 2")},
    {"points", QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировочные точки")},
};

// The titles of "params.<name>", in the order of link::kParamFields.
const char* const kParamTitles[] = {
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Диаметр буйка [мм]"),
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Масса буйка [грамм]"),
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Длина буйка [мм]"),
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Плотность жидкости [кг/м3]"),
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Плотность газа [кг/м3]"),
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 0% [грамм]"),
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 100% [грамм]"),
};
// Ties the title list to the parameter table: adding a parameter without a title, or the reverse,
// stops the build.
static_assert(std::size(kParamTitles) == link::kParamCount);

// The field names that can follow "points[n]." and the words shown for them after "Точка n:".
const std::pair<const char*, const char*> kPointFields[] = {
    {"strainCode", QT_TRANSLATE_NOOP("Dorvane::Windows", "вес (код)")},
    {"tempCode", QT_TRANSLATE_NOOP("Dorvane::Windows", "темпер. (код)")},
    {"weight", QT_TRANSLATE_NOOP("Dorvane::Windows", "вес [грамм]")},
    {"pointReserved", QT_TRANSLATE_NOOP("Dorvane::Windows", "резерв")},
};

// Names for the part keys that RecordPartsText joins; a key missing here is shown as the key
// itself.
const std::pair<const char*, const char*> kPartNames[] = {
    {"identity", QT_TRANSLATE_NOOP("Dorvane::Windows", "идентификация")},
    {"message", QT_TRANSLATE_NOOP("Dorvane::Windows", "сообщение")},
    {"tag", QT_TRANSLATE_NOOP("Dorvane::Windows", "метка")},
    {"descriptor", QT_TRANSLATE_NOOP("Dorvane::Windows", "описание")},
    {"date", QT_TRANSLATE_NOOP("Dorvane::Windows", "дата выпуска")},
    {"finalAssemblyNumber", QT_TRANSLATE_NOOP("Dorvane::Windows", "номер сборки")},
    {"params", QT_TRANSLATE_NOOP("Dorvane::Windows", "параметры")},
    {"calibration", QT_TRANSLATE_NOOP("Dorvane::Windows", "градуировочный блок")},
    {"points", QT_TRANSLATE_NOOP("Dorvane::Windows", "градуировочные точки")},
};

// A value as the table shows it: texts without the blanks that pad them, "—" for nothing.
QString Shown(const std::string& value)
{
    // Only trailing blanks are cut: "AB  " becomes "AB", while leading blanks stay.
    QString text = QString::fromStdString(value);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    // The test is on the untrimmed value, so a value of blanks only shows as an empty cell, not as
    // "—".
    return value.empty() ? QStringLiteral("—") : text;
}
} // namespace

// Tries three rules in turn (the fixed titles, "params.<name>", "points[n].<field>") and falls
// back to the key itself, so any field gets some title.
QString RecordFieldTitle(const std::string& field)
{
    for (const auto& [key, title] : kTitles)
        if (field == key)
            return Tr::tr(title);
    // The parameter's position in link::kParamFields picks its title, which relies on the two
    // lists sharing one order (checked by the static_assert).
    for (std::size_t i = 0; i < link::kParamCount; ++i)
        if (field == std::string("params.") + link::kParamFields[i].name)
            return Tr::tr(kParamTitles[i]);
    // The point number in the key counts from 0 and is shown from 1: "points[2].weight" gives
    // index 2, name "weight" and the title "Точка 3: вес [грамм]".
    int index = -1;
    char name[32] = {};
    // "%31s" stops at 31 characters or at whitespace, so name never overflows its 32 bytes; a name
    // that matches no entry of kPointFields falls through to the raw key.
    if (std::sscanf(field.c_str(), "points[%d].%31s", &index, name) == 2)
        for (const auto& [key, title] : kPointFields)
            if (std::strcmp(name, key) == 0)
                return Tr::tr("Точка %1: %2").arg(index + 1).arg(Tr::tr(title));
    return QString::fromStdString(field);
}

QString RestoreNoteText(records::RestoreNote note)
{
    switch (note)
    {
    case records::RestoreNote::NotWritten:
        return Tr::tr("не записано");
    case records::RestoreNote::Running:
        return Tr::tr("не завершено");
    case records::RestoreNote::Confirmed:
        return Tr::tr("подтверждено");
    case records::RestoreNote::NotConfirmed:
        return Tr::tr("не подтверждено");
    case records::RestoreNote::Refused:
        return Tr::tr("отклонено");
    }
    // Reached only for a value outside the listed enumerators; it yields an empty note.
    return {};
}

// Builds the sentence the dialog shows for one restore part, from its target's wording and the
// note the part reports.
QString RestorePartText(const records::RestorePart& part)
{
    struct Words
    {
        const char* name;
        const char* confirmed;
        const char* notConfirmed;
        const char* notWritten;
    };
    static const Words kWords[] = {
        {QT_TRANSLATE_NOOP("Dorvane::Windows", "Параметры"),
         QT_TRANSLATE_NOOP("Dorvane::Windows", "Параметры записаны и подтверждены прибором."),
         QT_TRANSLATE_NOOP("Dorvane::Windows", "Параметры не подтверждены прибором: %1."),
         QT_TRANSLATE_NOOP("Dorvane::Windows", "Параметры не записаны.")},
        {QT_TRANSLATE_NOOP("Dorvane::Windows", "Сообщение"),
         QT_TRANSLATE_NOOP("Dorvane::Windows", "Сообщение записано и подтверждено прибором."),
         QT_TRANSLATE_NOOP("Dorvane::Windows", "Сообщение не подтверждено прибором: %1."),
         QT_TRANSLATE_NOOP("Dorvane::Windows", "Сообщение не записано.")},
        {QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка"),
         QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка записана и подтверждена прибором."),
         QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка не подтверждена прибором: %1."),
         QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка не записана: её запись не выбрана.")},
    };
    // kWords is indexed by the target's integer value, so its three rows must follow the order of
    // the target enumeration.
    const Words& w = kWords[static_cast<int>(part.target)];
    switch (part.Note())
    {
    case records::RestoreNote::Confirmed:
        return Tr::tr(w.confirmed);
    case records::RestoreNote::NotWritten:
        return Tr::tr(w.notWritten);
    case records::RestoreNote::Running:
        return Tr::tr("%1: запись ещё не завершена.").arg(Tr::tr(w.name));
    // A refused write lists each refusal as its command and response code, joined by "; ": one
    // refusal with command 130 and code 7 gives "Параметры: прибор отклонил запись (команда 130,
    // код ответа 7)." With no refusals the parentheses are left out.
    case records::RestoreNote::Refused:
    {
        QStringList codes;
        for (const link::WriteRefusal& r : part.report.refusals)
            codes << Tr::tr("команда %1, код ответа %2").arg(r.command).arg(r.code);
        return Tr::tr("%1: прибор отклонил запись%2.")
            .arg(Tr::tr(w.name),
                 codes.isEmpty() ? QString()
                                 : QStringLiteral(" (%1)").arg(codes.join(QStringLiteral("; "))));
    }
    // NotConfirmed, and any value the switch does not list, ends at the shared line below, which
    // names the write reason.
    case records::RestoreNote::NotConfirmed:
        break;
    }
    return Tr::tr(w.notConfirmed).arg(core::WriteReasonText(part.report.reason));
}

// Keeps the order of parts and joins them with ", "; an empty list gives an empty text.
QString RecordPartsText(const std::vector<std::string>& parts)
{
    QStringList names;
    for (const std::string& part : parts)
    {
        QString name = QString::fromStdString(part);
        for (const auto& [key, text] : kPartNames)
            if (part == key)
                name = Tr::tr(text);
        names << name;
    }
    return names.join(QStringLiteral(", "));
}

// parts is optional: when it is null the dialog only compares, with three columns and no part
// sentences; when given, each part gets a sentence and each read row gets a note in a fourth
// column.
RecordCompareDialog::RecordCompareDialog(const QString& title, const QString& sources,
                                         const std::vector<records::RecordDifference>& differences,
                                         const std::vector<records::RestorePart>* parts,
                                         QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);

    auto* sourcesLabel = new QLabel(sources, this);
    sourcesLabel->setObjectName(widgets::ControlName(kSourcesId));
    sourcesLabel->setTextFormat(Qt::PlainText);
    sourcesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(sourcesLabel);

    if (parts != nullptr)
    {
        QStringList lines;
        for (const records::RestorePart& part : *parts)
            lines << RestorePartText(part);
        parts_ = new QLabel(lines.join(QLatin1Char('\n')), this);
        parts_->setObjectName(widgets::ControlName(kPartsId));
        parts_->setTextFormat(Qt::PlainText);
        parts_->setWordWrap(true);
        layout->addWidget(parts_);
    }

    // secondUnread is a bool added as 0 or 1, so unread counts the rows whose device value was not
    // read.
    int unread = 0;
    bool notWritable = false;
    for (const records::RecordDifference& d : differences)
    {
        unread += d.secondUnread;
        // Set only by a row that was read and whose part RestoreWritesPart says restore does not
        // write; it adds the sentence about fields the device cannot be written with.
        notWritable = notWritable || (!d.secondUnread && !records::RestoreWritesPart(d.part));
    }
    // Unread rows are counted apart: five differences with two unread give "Отличаются полей: 3."
    // followed by the unread sentence with 2.
    const int differing = static_cast<int>(differences.size()) - unread;
    QString summary;
    // No differences at all gives the "same as the file" sentence, worded for after a write when
    // parts are given.
    if (differences.empty())
        summary = parts != nullptr ? Tr::tr("После записи прибор хранит то же, что и файл.")
                                   : Tr::tr("Отличий нет: прибор хранит то же, что и файл.");
    else if (differing > 0)
        summary = Tr::tr("Отличаются полей: %1.").arg(differing);
    // The leading space is added only after an earlier sentence; when every row is unread,
    // differing is 0 and the summary begins with this sentence.
    if (unread > 0)
        summary += Tr::tr("%1Не прочитаны из прибора и не сравнивались: %2.")
                       .arg(summary.isEmpty() ? QString() : QStringLiteral(" "))
                       .arg(unread);
    if (parts != nullptr && notWritable)
        summary += Tr::tr(" Метку, описание, дату выпуска, номер сборки и идентификацию "
                          "прибора восстановление не записывает: у прибора нет команд "
                          "для их записи.");
    summary_ = new QLabel(summary, this);
    summary_->setObjectName(widgets::ControlName(kSummaryId));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    layout->addWidget(summary_);

    QStringList headers = {Tr::tr("Поле"), Tr::tr("Файл"), Tr::tr("Прибор")};
    if (parts != nullptr)
        headers << Tr::tr("Запись");
    // One row per difference, in the given order; the column count follows the headers, so the
    // note column exists only with parts.
    table_ = new QTableWidget(static_cast<int>(differences.size()),
                              static_cast<int>(headers.size()), this);
    table_->setObjectName(widgets::ControlName(kTableId));
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    for (int row = 0; row < static_cast<int>(differences.size()); ++row)
    {
        const records::RecordDifference& d = differences[static_cast<std::size_t>(row)];
        QStringList cells = {RecordFieldTitle(d.field), Shown(d.first),
                             d.secondUnread ? Tr::tr("не прочитано") : Shown(d.second)};
        // An unread row has no note: there is no device value the write could be judged against.
        if (parts != nullptr)
            cells << (d.secondUnread ? QString() : RestoreNoteText(records::NoteFor(d.part, *parts)));
        for (int column = 0; column < cells.size(); ++column)
            table_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // Columns first fit their contents, then get 12 more pixels so the text does not touch the
    // grid lines.
    table_->resizeColumnsToContents();
    for (int column = 0; column < table_->columnCount(); ++column)
        table_->setColumnWidth(column, table_->columnWidth(column) + 12);
    QHeaderView* header = table_->horizontalHeader();
    header->setStretchLastSection(true);
    // No column may be narrower than the longest note text, "не подтверждено", plus 16 pixels.
    header->setMinimumSectionSize(fontMetrics().horizontalAdvance(Tr::tr("не подтверждено")) + 16);
    // With no differences only the summary is shown; the window then takes its minimum height.
    table_->setHidden(differences.empty());
    layout->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(Tr::tr("Закрыть"), QDialogButtonBox::AcceptRole);
    close->setObjectName(widgets::ControlName(widgets::kIdOk));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // Wide enough for the columns without a scroll bar on the usual rows and for the lines of
    // the sources; the wrapped lines get the height they need at that width (a top-level
    // window does not ask its labels for it).
    int columns = 0;
    for (int column = 0; column < table_->columnCount(); ++column)
        columns += table_->columnWidth(column);
    const QMargins margins = layout->contentsMargins();
    // The width is the columns plus 48, kept between 560 and 900, but never less than the sources
    // line: columns of 300 give 560, columns of 700 give 748.
    const int width = std::max(std::clamp(columns + 48, 560, 900),
                               sourcesLabel->sizeHint().width() + margins.left() + margins.right());
    // Wrapped labels get the height they need at the content width; parts_ is null when no parts
    // were given and is skipped.
    for (QLabel* label : {parts_, summary_})
        if (label != nullptr)
            label->setMinimumHeight(
                label->heightForWidth(width - margins.left() - margins.right()));
    // With a table the window opens 460 high and the table takes the extra height (stretch factor
    // 1).
    resize(width, differences.empty() ? minimumSizeHint().height() : 460);
}

// Empty when the dialog was built without parts.
QString RecordCompareDialog::PartsText() const
{
    return parts_ != nullptr ? parts_->text() : QString();
}

QString RecordCompareDialog::SummaryText() const
{
    // summary_ is created by every constructor call, so this never reads a null label.
    return summary_->text();
}

} // namespace dorvane::windows
