/*
 * Edits the register of reference weights, which weights make up each weight button's load, and
 * the checks' tolerance, decision rule and calibration interval. The constructor fills two tables
 * and the controls from a book, a tolerance and the calibration settings. Problem() checks the
 * tables row by row and stops at the first complaint; Book(), ChosenTolerance() and
 * IntervalMonths() read the controls back. accept() runs Problem(), writes the book to bookPath_,
 * then writes tolerance and interval to the program settings. settings_ is held by reference, so
 * the settings passed in must outlive the dialog.
 */
#include "calib/qt/WeightsDialog.h"

#include "base/TextFormat.h"
#include "calib/qt/Tr.h"
#include "core/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace dorvane::calib::ui
{

namespace
{
// Two nominal sums closer than this are the same weight (a hundredth of a milligram).
constexpr double kSameGrams = 1e-5;

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// "%g" drops trailing zeros: 500 gives "500" and 0.5 gives "0.5".
QString Grams(double grams)
{
    return Q(base::FormatText("%g", grams));
}

// "500", "500,5" or "500.5"; NaN for anything else.
double ParseGrams(QString text)
{
    // A decimal comma becomes a point, so "500,5" parses as 500.5. "1,000.5" becomes "1.000.5",
    // which fails to parse and yields NaN.
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    // NaN stands for "not a number", so callers test the result with std::isfinite rather than
    // with a separate flag.
    return ok ? v : std::nan("");
}

// The table starts with no rows and one column per heading. Whole-row selection makes currentRow()
// name the row the remove button deletes.
QTableWidget* Table(QWidget* parent, int id, const QStringList& headers)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    // The numeric id becomes the object name, so the widget can be looked up by name.
    table->setObjectName(QString::number(id));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}
} // namespace

WeightsDialog::WeightsDialog(const core::WeightBook& book, const calib::Tolerance& tolerance,
                             int intervalMonths, const calib::CalibrationSettings& settings,
                             QString bookPath, QWidget* parent)
    : QDialog(parent), settings_(settings), bookPath_(std::move(bookPath))
{
    setWindowTitle(Tr::tr("Гири и допуск"));
    weights_ = Table(this, kWeightsId,
                     {Tr::tr("Обозначение"), Tr::tr("Номинал, г"), Tr::tr("Класс"),
                      Tr::tr("Свидетельство"), Tr::tr("Действительно до")});
    // Each weight of the stored register becomes one row, in the register's order.
    for (const calib::ReferenceWeight& w : book.weights.weights)
        AddWeightRow(&w);
    weights_->resizeColumnsToContents();
    auto* add = new QPushButton(Tr::tr("Добавить гирю"), this);
    add->setObjectName(QString::number(kAddId));
    auto* remove = new QPushButton(Tr::tr("Удалить гирю"), this);
    remove->setObjectName(QString::number(kRemoveId));
    // A new row is empty, and its id cell is made current so typing starts there.
    connect(add, &QPushButton::clicked, this, [this] { AddWeightRow(nullptr); });
    connect(remove, &QPushButton::clicked, this,
            [this]
            {
                // currentRow() is -1 when no row is current; then nothing is removed.
                if (weights_->currentRow() >= 0)
                    weights_->removeRow(weights_->currentRow());
            });

    ties_ = Table(this, kTiesId, {Tr::tr("Груз, г"), Tr::tr("Гири (через +)")});
    // There is exactly one row per weight button, taken from the settings' grad levels, not from
    // the book.
    ties_->setRowCount(calib::kGradLevelCount);
    for (int k = 0; k < calib::kGradLevelCount; ++k)
    {
        const double grams = settings_.grad_level[static_cast<std::size_t>(k)];
        auto* weight = new QTableWidgetItem(Grams(grams));
        // A button's load comes from the settings and cannot be changed here. Only the weights
        // column is editable.
        weight->setFlags(weight->flags() & ~Qt::ItemIsEditable);
        ties_->setItem(k, 0, weight);
        // A button's current weights come from the book, joined into one text that SplitWeightIds
        // takes apart again in Problem() and Book().
        ties_->setItem(k, 1, new QTableWidgetItem(Q(calib::JoinWeightIds(book.TiedTo(k, grams)))));
    }

    mode_ = new QComboBox(this);
    mode_->setObjectName(QString::number(kModeId));
    mode_->addItem(Tr::tr("% от наибольшего груза"));
    mode_->addItem(Tr::tr("г"));
    // Index 1 is grams and index 0 is percent. This follows the addItem order above and must match
    // ChosenTolerance().
    mode_->setCurrentIndex(tolerance.mode == calib::Tolerance::Mode::Grams ? 1 : 0);
    value_ = new QDoubleSpinBox(this);
    value_->setObjectName(QString::number(kValueId));
    value_->setDecimals(3);
    // The lower bound keeps a zero tolerance out. A stored value outside the range is clamped by
    // the spin box.
    value_->setRange(0.001, 100000);
    value_->setValue(tolerance.value);
    guardBand_ = new QCheckBox(
        Tr::tr("С защитной полосой: годен, если |погрешность| не больше допуска минус U"), this);
    guardBand_->setObjectName(QString::number(kGuardBandId));
    guardBand_->setChecked(tolerance.guardBand);
    interval_ = new QSpinBox(this);
    interval_->setObjectName(QString::number(kIntervalId));
    interval_->setRange(0, core::kLongestCalibrationInterval);
    interval_->setValue(intervalMonths);
    // An interval of 0 shows this text instead of a number and means that no next due date is set.
    interval_->setSpecialValueText(Tr::tr("не указывать"));

    auto* toleranceRow = new QHBoxLayout;
    toleranceRow->addWidget(value_);
    toleranceRow->addWidget(mode_);
    toleranceRow->addStretch();
    auto* form = new QFormLayout;
    form->addRow(Tr::tr("Допуск: ±"), toleranceRow);
    form->addRow(QString(), guardBand_);
    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(interval_);
    intervalRow->addStretch();
    form->addRow(Tr::tr("Интервал между калибровками, месяцев:"), intervalRow);

    auto* weightButtons = new QHBoxLayout;
    weightButtons->addWidget(add);
    weightButtons->addWidget(remove);
    weightButtons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(Tr::tr("Гири (дата: ГГГГ-ММ-ДД; классы E2, F1, F2, M1, M2, M3):"),
                               this));
    left->addWidget(weights_);
    left->addLayout(weightButtons);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(Tr::tr("Какие гири у кнопок груза:"), this));
    right->addWidget(ties_);
    auto* tables = new QHBoxLayout;
    tables->addLayout(left, 3);
    tables->addLayout(right, 2);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(Tr::tr("Сохранить"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QString::number(kSaveId));
    buttons->addButton(Tr::tr("Отмена"), QDialogButtonBox::RejectRole);
    // This goes to the overridden accept(), which validates and saves before closing; Cancel only
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &WeightsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tables);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Room for both tables, within the screen (the tables scroll when it is small).
    const QSize wanted(QFontMetrics(font()).horizontalAdvance(QLatin1Char('m')) * 80,
                       QFontMetrics(font()).height() * 34);
    // The size aims at 80 'm' widths by 34 text lines and is cut to 90 % of the available screen
    // in each direction. For example, 10 px and 16 px give 800×544, which a 1280×720 screen leaves
    // as it is.
    resize(wanted.boundedTo(screen()->availableGeometry().size() * 0.9));
}

void WeightsDialog::AddWeightRow(const calib::ReferenceWeight* weight)
{
    const int row = weights_->rowCount();
    weights_->insertRow(row);
    // The texts follow the Column order, and kColumnCount cells are filled. A null weight gives an
    // empty row.
    const QString texts[] = {
        weight ? Q(weight->id) : QString(),
        weight ? Grams(weight->nominal) : QString(),
        weight ? QString::fromLatin1(calib::WeightClassName(weight->weightClass)) : QString(),
        weight ? Q(weight->certificate) : QString(),
        weight ? Q(weight->validUntil.Iso()) : QString(),
    };
    for (int c = 0; c < kColumnCount; ++c)
        weights_->setItem(row, c, new QTableWidgetItem(texts[c]));
    if (!weight)
        weights_->setCurrentCell(row, kIdColumn);
}

// A missing item reads as "", the same as an empty cell, and the text is trimmed.
QString WeightsDialog::Cell(const QTableWidget* table, int row, int column) const
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// The first pass validates each non-empty row and collects ids and nominals into known. The second
// pass checks every button's weights against known. The certificate column is not checked and may
// stay empty.
QString WeightsDialog::Problem() const
{
    std::set<std::string> ids;
    calib::WeightRegister known;
    for (int r = 0; r < weights_->rowCount(); ++r)
    {
        bool empty = true;
        for (int c = 0; c < kColumnCount; ++c)
            empty = empty && Cell(weights_, r, c).isEmpty();
        // A fully empty row is skipped here, and Book() skips it too because its id is empty.
        if (empty)
            continue; // a row added and left empty
        const QString id = Cell(weights_, r, kIdColumn);
        if (id.isEmpty())
            return Tr::tr("Строка %1: у гири нет обозначения.").arg(r + 1);
        // A '+' is refused because a button's weights are written joined by '+'. An id containing
        // one would split into two names.
        if (id.contains(QLatin1Char('+')))
            return Tr::tr("Гиря «%1»: в обозначении не может быть знака «+».").arg(id);
        if (!ids.insert(id.toStdString()).second)
            return Tr::tr("Гиря «%1» указана дважды.").arg(id);
        const double nominal = ParseGrams(Cell(weights_, r, kNominalColumn));
        // Both unparsable text (NaN) and a nominal of 0 or less are refused, for example "abc" or
        // "0".
        if (!std::isfinite(nominal) || nominal <= 0)
            return Tr::tr("Гиря «%1»: номинал «%2» не число граммов больше 0.")
                .arg(id, Cell(weights_, r, kNominalColumn));
        const QString className = Cell(weights_, r, kClassColumn);
        const auto weightClass = calib::WeightClassFromName(className.toStdString());
        if (!weightClass)
            return Tr::tr("Гиря «%1»: неизвестный класс «%2» (известны E2, F1, F2, M1, M2, M3).")
                .arg(id, className);
        // A class that gives no permissible error for this nominal is refused, so every saved
        // weight has a known error.
        if (!calib::MaximumPermissibleError(nominal, *weightClass))
            return Tr::tr("Гиря «%1»: для класса %2 и номинала %3 г допустимая погрешность не "
                          "установлена.")
                .arg(id, className.toUpper(), Grams(nominal));
        const QString until = Cell(weights_, r, kValidUntilColumn);
        // A weight whose certificate has no last day is no traceable reference.
        if (until.isEmpty())
            return Tr::tr("Гиря «%1»: не указано, до какого дня действительно свидетельство.")
                .arg(id);
        if (!calib::CalendarDate::FromIso(until.toStdString()))
            return Tr::tr("Гиря «%1»: «%2» не дата (нужно ГГГГ-ММ-ДД, например 2027-03-31).")
                .arg(id, until);
        // Only id and nominal are needed, because the second pass only looks up weights and sums
        // their nominals.
        calib::ReferenceWeight w;
        w.id = id.toStdString();
        w.nominal = nominal;
        known.weights.push_back(w);
    }
    for (int k = 0; k < calib::kGradLevelCount; ++k)
    {
        const std::vector<std::string> tied =
            calib::SplitWeightIds(Cell(ties_, k, 1).toStdString());
        // A button with no weights named has no tie and needs no checks.
        if (tied.empty())
            continue;
        const double grams = settings_.grad_level[static_cast<std::size_t>(k)];
        double sum = 0;
        std::set<std::string> hung;
        for (const std::string& id : tied)
        {
            // One weight cannot hang twice at once.
            if (!hung.insert(id).second)
                return Tr::tr("Груз %1 г: гиря «%2» названа дважды.").arg(Grams(grams), Q(id));
            const calib::ReferenceWeight* w = known.Find(id);
            if (w == nullptr)
                return Tr::tr("Груз %1 г: гири «%2» нет в списке гирь.").arg(Grams(grams), Q(id));
            sum += w->nominal;
        }
        // The named weights must add up to the button's load within kSameGrams. For a 1000 g
        // button, 500 + 500 passes, while 500 + 499.99 is 0.01 g short and is refused.
        if (std::fabs(sum - grams) > kSameGrams)
            return Tr::tr("Груз %1 г: гири %2 вместе весят %3 г, а не %1 г.")
                .arg(Grams(grams), Q(calib::JoinWeightIds(tied)), Grams(sum));
    }
    return {};
}

// The result is meaningful only after Problem() returned "": the M1 and empty-date fallbacks below
// are reached only by rows that Problem() refuses.
core::WeightBook WeightsDialog::Book() const
{
    core::WeightBook book;
    for (int r = 0; r < weights_->rowCount(); ++r)
    {
        calib::ReferenceWeight w;
        w.id = Cell(weights_, r, kIdColumn).toStdString();
        // Rows without an id, such as an added row left empty, are left out of the book.
        if (w.id.empty())
            continue;
        w.nominal = ParseGrams(Cell(weights_, r, kNominalColumn));
        w.weightClass = calib::WeightClassFromName(Cell(weights_, r, kClassColumn).toStdString())
                            .value_or(calib::WeightClass::M1);
        w.certificate = Cell(weights_, r, kCertificateColumn).toStdString();
        w.validUntil = calib::CalendarDate::FromIso(
                           Cell(weights_, r, kValidUntilColumn).toStdString())
                           .value_or(calib::CalendarDate{});
        book.weights.weights.push_back(w);
    }
    // One tie is made per button that names any weight, keyed by the button's index and its load
    // from the settings.
    for (int k = 0; k < calib::kGradLevelCount; ++k)
    {
        core::WeightTie tie;
        tie.button = k;
        tie.grams = settings_.grad_level[static_cast<std::size_t>(k)];
        tie.ids = calib::SplitWeightIds(Cell(ties_, k, 1).toStdString());
        if (!tie.ids.empty())
            book.ties.push_back(tie);
    }
    return book;
}

calib::Tolerance WeightsDialog::ChosenTolerance() const
{
    calib::Tolerance tolerance;
    tolerance.mode = mode_->currentIndex() == 1 ? calib::Tolerance::Mode::Grams
                                                : calib::Tolerance::Mode::PercentOfLargest;
    tolerance.value = value_->value();
    tolerance.guardBand = guardBand_->isChecked();
    return tolerance;
}

int WeightsDialog::IntervalMonths() const
{
    return interval_->value();
}

void WeightsDialog::accept()
{
    const QString problem = Problem();
    if (!problem.isEmpty())
    {
        QMessageBox::warning(this, windowTitle(), problem);
        return;
    }
    std::string error;
    // If the book is not written, the dialog stays open and the settings are not touched.
    if (!core::WriteWeightBook(bookPath_, Book(), error))
    {
        QMessageBox::warning(this, windowTitle(),
                             Tr::tr("Список гирь не сохранён в %1: %2").arg(bookPath_, Q(error)));
        return;
    }
    const core::SettingsStore store = core::SettingsStore::ProgramSettings();
    bool saved = core::WriteTolerance(store, ChosenTolerance());
    // The interval write is the left operand, so it runs even when the tolerance write failed, and
    // saved keeps both outcomes.
    saved = core::WriteCalibrationInterval(store, IntervalMonths()) && saved;
    if (!saved)
        QMessageBox::warning(this, windowTitle(),
                             Tr::tr("Список гирь сохранён, а допуск и интервал не сохранены в "
                                    "файле настроек %1.")
                                 .arg(store.FilePath()));
    // The dialog closes even when the settings were not written, because the book is already saved
    // and the warning above has told the user.
    QDialog::accept();
}

bool EditWeightsAndTolerance(QWidget* parent, const calib::CalibrationSettings& settings)
{
    const QString path = core::WeightBookPath();
    core::WeightBook book;
    std::string error;
    // A failed read is reported and the dialog still opens. Saving then replaces the file at path.
    if (!core::ReadWeightBook(path, book, error))
        QMessageBox::warning(parent, Tr::tr("Гири и допуск"),
                             Tr::tr("Список гирь %1 не прочитан (%2): начат пустой список. "
                                    "Сохранение заменит файл.")
                                 .arg(path, Q(error)));
    const core::SettingsStore store = core::SettingsStore::ProgramSettings();
    WeightsDialog dialog(book, core::ReadTolerance(store), core::ReadCalibrationInterval(store),
                         settings, path, parent);
    // True only when the user saved and accept() passed validation and wrote the book.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace dorvane::calib::ui
