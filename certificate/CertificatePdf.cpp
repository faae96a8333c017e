/*
 * Lays out the certificate as HTML in a QTextDocument and prints it onto A4 pages of a PDF.
 * CertificateHtml builds numbered sections from the input with the table and text helpers in the
 * anonymous namespace. CertificatePlotInput chooses what the plot shows, and WriteCertificatePdf
 * renders that plot as an image resource of the document. WriteCertificatePdf lays the document
 * out again and again, adding a page break before each section that PartedSections finds split
 * from its heading. It then paints every page with a header and footer into a memory buffer, and
 * QSaveFile writes that buffer to the path.
 */
#include "certificate/CertificatePdf.h"

#include "base/TextFormat.h"
#include "certificate/DiscrepancyPlot.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace dorvane::certificate
{

namespace
{
// Page coordinates below are in these dots, so 25.4 mm of paper is 300 units.
constexpr int kResolution = 300;    // dots per inch of the page
constexpr double kBodyPoints = 9.5; // the body's font size
constexpr int kPlotWidthPx = 640;   // the plot on the page, in CSS pixels (about 170 mm)
constexpr int kPlotHeightPx = 300;
// The plot image is drawn at twice its page size (1280×600 pixels) and shown at 640×300, so it
// prints sharper.
constexpr int kPlotScale = 2; // picture pixels per CSS pixel
// Label text is 22 pixels in the image, which is 11 pixels at the size shown on the page.
constexpr int kPlotLabelPx = 11 * kPlotScale;

QString Html(const std::string& utf8)
{
    return QString::fromStdString(utf8).toHtmlEscaped();
}

// format must take exactly one double, for example "%.2f".
QString Number(const char* format, double value)
{
    return QString::fromStdString(base::FormatText(format, value));
}

// The shortest text that reads back as the same single: 1e-07, not 1.00000001e-07.
QString Shortest(float value)
{
    // With no format, std::to_chars writes the shortest text that reads back as the same float; 32
    // characters are enough for any float.
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    return QString::fromLatin1(text, static_cast<qsizetype>(written.ptr - text));
}

QString Row(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td width=\"38%\">%1</td><td><b>%2</b></td></tr>").arg(label, value);
}

QString Code(std::uint8_t code)
{
    // For example, 0x1A gives "1A (26)".
    return QString::fromStdString(base::FormatText("%02X (%u)", code, unsigned(code)));
}

QString IdentityHtml(const CertificateIdentity& id)
{
    const QString notRead = QStringLiteral("не прочитано");
    // A text that was not read prints as not read; one that was read but is blank after trimming
    // prints "—".
    const auto text = [&notRead](const std::optional<std::string>& value)
    {
        if (!value)
            return notRead;
        const QString trimmed = QString::fromStdString(*value).trimmed();
        return trimmed.isEmpty() ? QStringLiteral("—") : trimmed.toHtmlEscaped();
    };
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    html += Row(QStringLiteral("Код изготовителя"), Code(id.manufacturerId));
    html += Row(QStringLiteral("Код типа прибора"), Code(id.deviceType));
    html += Row(QStringLiteral("Идентификатор прибора"),
                QString::fromStdString(base::FormatText("%02x %02x %02x", id.deviceId[0],
                                                        id.deviceId[1], id.deviceId[2])));
    html += Row(QStringLiteral("Метка"), text(id.tag));
    html += Row(QStringLiteral("Дескриптор"), text(id.descriptor));
    html += Row(QStringLiteral("Номер сборки"),
                id.finalAssemblyNumber ? QString::number(*id.finalAssemblyNumber) : notRead);
    // softwareRev is in tenths: 14 prints "1.4" and 7 prints "0.7".
    html += Row(QStringLiteral("Версия встроенного ПО"),
                QString::fromStdString(
                    base::FormatText("%d.%d", id.softwareRev / 10, id.softwareRev % 10)));
    return html + QStringLiteral("</table>");
}

QString CoefficientsHtml(const EvaluatedCalibration& e)
{
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" "
                                  "cellpadding=\"3\" style=\"border-collapse: collapse;\"><tr>");
    for (int i = 0; i < 5; ++i)
        html += QStringLiteral("<td>K%1 = %2</td>")
                    .arg(i)
                    .arg(Shortest(e.k[static_cast<std::size_t>(i)]));
    return html + QStringLiteral("</tr></table>");
}

QString PointsHtml(const EvaluatedCalibration& e)
{
    if (e.points.empty())
        return QStringLiteral("<p>Точек градуировки нет.</p>");
    QString html = QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
        "style=\"border-collapse: collapse;\"><thead><tr>"
        "<th>№</th><th>Вес (эталон), г</th><th>Код тензодатчика</th><th>Код температуры</th>"
        "<th>Вес по градуировке, г</th><th>Расхождение, г</th></tr></thead>");
    for (std::size_t i = 0; i < e.points.size(); ++i)
    {
        const calib::CalibPoint& p = e.points[i];
        // When worst is -1, no row matches, so nothing is bold.
        const bool worst = static_cast<int>(i) == e.worst;
        const QString open = worst ? QStringLiteral("<b>") : QString();
        const QString close = worst ? QStringLiteral("</b>") : QString();
        html += QStringLiteral("<tr><td align=\"right\">%1</td>").arg(i + 1);
        // The cells follow the heading order above: reference weight, strain code, temperature
        // code, computed weight and discrepancy.
        for (const QString& cell :
             {Number("%.2f", p.weight), Number("%.4f", p.strainCode), Number("%.4f", p.tempCode),
              Number("%.4f", p.calculatedWeight), Number("%.4f", p.discrepancy)})
            html += QStringLiteral("<td align=\"right\">%1%2%3</td>").arg(open, cell, close);
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString CalibrationHtml(const CertificateCalibration& c, const EvaluatedCalibration& e, bool asLeft,
                        const std::string& check)
{
    QString html = QStringLiteral("<p>Дата градуировки в приборе: <b>%1</b>; точек: <b>%2</b></p>")
                       .arg(Html(CalibrationDateText(c.block)))
                       .arg(e.points.size());
    html += QStringLiteral("<p>Коэффициенты:</p>") + CoefficientsHtml(e);
    html += QStringLiteral("<p>Точки, вес по коэффициентам и расхождение:</p>") + PointsHtml(e);
    // The largest discrepancy is printed only when there is a worst point, and the point is
    // numbered from 1.
    if (e.worst >= 0)
        html += QStringLiteral("<p>Наибольшее расхождение: <b>%1 г</b> (точка %2)</p>")
                    .arg(Number("%.4f", e.largest))
                    .arg(e.worst + 1);
    // How the write was checked belongs only to the as-left calibration.
    if (asLeft)
        html += QStringLiteral("<p>Запись в прибор: <b>%1</b></p>").arg(Html(check));
    return html;
}

// For example, {100, 200} gives "100.00; 200.00 г", and an empty list gives "—".
QString WeightsText(const std::vector<float>& weights)
{
    if (weights.empty())
        return QStringLiteral("—");
    QStringList texts;
    for (float w : weights)
        texts << Number("%.2f", w);
    return texts.join(QStringLiteral("; ")) + QStringLiteral(" г");
}

QString Grams(double value)
{
    return Number("%.3f", value);
}

QString DateHtml(const calib::CalendarDate& date)
{
    return Html(DateText(date));
}

const char* SourceText(calib::UncertaintyComponent::Source source)
{
    using Source = calib::UncertaintyComponent::Source;
    switch (source)
    {
    case Source::WeightClass:
        return "Погрешность эталона (класс)";
    case Source::StrainRepeatability:
        return "Повторяемость кода s";
    case Source::TempRepeatability:
        return "Повторяемость кода t";
    case Source::Resolution:
        return "Разрешение индикации";
    case Source::FitResidual:
        return "Остаток аппроксимации";
    }
    // Reached only by a value outside the enum's listed cases, which then prints an empty label.
    return "";
}

// The unit of a component's value: grams, or the code it is the scatter of.
const char* ValueUnit(calib::UncertaintyComponent::Source source)
{
    using Source = calib::UncertaintyComponent::Source;
    // The two repeatabilities are scatters of a code, so their value is in code units; every other
    // source is in grams.
    return source == Source::StrainRepeatability || source == Source::TempRepeatability ? "код"
                                                                                        : "г";
}

// A bordered table's start with its heading row: each column's heading and its share of the
// width in percent, so that no heading is broken inside a word.
QString Table(std::initializer_list<std::pair<const char*, int>> columns)
{
    // Each caller's shares add up to 100. The headings sit in thead so that a table split by a
    // page end repeats them.
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" "
                                  "cellpadding=\"3\" style=\"border-collapse: collapse;\">"
                                  "<thead><tr>");
    for (const auto& [heading, percent] : columns)
        html += QStringLiteral("<th width=\"%1%\"><span style=\"font-size: 8pt\">%2</span></th>")
                    .arg(percent)
                    .arg(QString::fromUtf8(heading));
    return html + QStringLiteral("</tr></thead>");
}

QString Cell(const QString& text, bool right = true)
{
    return QStringLiteral("<td%1><span style=\"font-size: 8.5pt\">%2</span></td>")
        .arg(right ? QStringLiteral(" align=\"right\"") : QString(), text);
}

const char* VerdictText(calib::Verdict verdict)
{
    // Any verdict other than Pass prints as FAIL.
    return verdict == calib::Verdict::Pass ? "соответствует допуску (PASS)"
                                           : "не соответствует допуску (FAIL)";
}

// The tolerance of a run in words and grams.
QString ToleranceText(const calib::Tolerance& tolerance, double largestReference)
{
    const double grams = tolerance.Grams(largestReference);
    if (tolerance.mode == calib::Tolerance::Mode::Grams)
        return QStringLiteral("±%1 г").arg(Grams(grams));
    return QStringLiteral("±%1 % от наибольшего эталонного веса проверки: ±%2 г при %3 г")
        .arg(Number("%g", tolerance.value), Grams(grams), Number("%.2f", largestReference));
}

QString DecisionRuleHtml(const calib::Tolerance& tolerance)
{
    if (tolerance.guardBand)
        return QStringLiteral(
            "<p>Правило принятия решения: с защитной полосой w = U. Точка соответствует допуску, "
            "если модуль погрешности не больше допуска, уменьшенного на расширенную "
            "неопределённость точки: |Δ| ≤ T − U (k = 2). Так вероятность ложного признания "
            "соответствия не превышает примерно 2,5 %.</p>");
    return QStringLiteral(
        "<p>Правило принятия решения: простое принятие (защитная полоса w = 0). Точка "
        "соответствует допуску, если модуль погрешности не больше допуска: |Δ| ≤ T. Расширенная "
        "неопределённость U (k = 2) указана рядом с каждой погрешностью; когда |Δ| близок к T, "
        "вероятность ложного решения может достигать 50 %.</p>");
}

// The weights of a point, marked (kept to one line: a row of two lines may be parted by a
// page end) "*" when one's certificate ran out, "**" when one's error is not known.
QString WeightIdsText(const calib::CheckPoint& p)
{
    // An expired weight takes the "*" mark even if it is also untraced, so a point carries at most
    // one mark.
    if (p.weightIds.empty())
        return QStringLiteral("—");
    QString text = Html(calib::JoinWeightIds(p.weightIds));
    if (p.weightExpired)
        text += QStringLiteral(" <b>*</b>");
    else if (!p.weightTraced)
        text += QStringLiteral(" **");
    return text;
}

// One check run: its points, the decision for each and the run's verdict.
QString CheckRunHtml(const calib::CheckRun& run, const calib::Tolerance& tolerance)
{
    if (!run.Made())
        return QStringLiteral("<p>Проверка не проводилась.</p>");
    // The run's largest reference sets one tolerance in grams for every point of the run and for
    // the run's verdict.
    const double largest = run.LargestReference();
    const double toleranceGrams = tolerance.Grams(largest);
    QString html =
        QStringLiteral("<p>Допуск T: <b>%1</b></p>").arg(ToleranceText(tolerance, largest));
    html += Table({{"№", 4},
                   {"Эталон, г", 10},
                   {"Грузы", 17},
                   {"Темп., °C", 8},
                   {"Показание, г", 12},
                   {"Погрешность Δ, г", 14},
                   {"U (k = 2), г", 10},
                   {"Допуск T, ± г", 11},
                   {"Результат", 14}});
    for (std::size_t i = 0; i < run.points.size(); ++i)
    {
        const calib::CheckPoint& p = run.points[i];
        const calib::Verdict verdict = calib::Judge(p, tolerance, largest);
        html += QStringLiteral("<tr>") + Cell(QString::number(i + 1)) +
                Cell(Number("%.2f", p.reference)) + Cell(WeightIdsText(p), false) +
                Cell(Number("%.1f", p.temperature)) + Cell(Grams(p.indicated)) +
                Cell(Grams(p.error)) + Cell(Grams(p.budget.expanded)) +
                Cell(Grams(toleranceGrams)) +
                Cell(verdict == calib::Verdict::Pass ? QStringLiteral("PASS")
                                                     : QStringLiteral("<b>FAIL</b>"),
                     false) +
                QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    const auto any = [&run](auto has)
    { return std::any_of(run.points.begin(), run.points.end(), has); };
    // Each footnote is printed only if some point of the run needs it.
    if (any([](const calib::CheckPoint& p) { return p.weightExpired; }))
        html += QStringLiteral("<p>* срок поверки груза истёк до дня работ.</p>");
    // This is the same condition under which WeightIdsText writes "**".
    if (any([](const calib::CheckPoint& p)
            { return !p.weightIds.empty() && !p.weightExpired && !p.weightTraced; }))
        html += QStringLiteral("<p>** погрешность груза неизвестна: его нет в реестре, или его "
                               "класс не задаёт её для такого номинала.</p>");
    if (any([](const calib::CheckPoint& p) { return p.weightIds.empty(); }))
        html += QStringLiteral("<p>— грузы не названы: погрешность эталона не учтена.</p>");
    html += QStringLiteral("<p>Заключение по проверке: <b>%1</b></p>")
                .arg(QString::fromUtf8(VerdictText(calib::Judge(run, tolerance, largest))));
    return html;
}

// The check point with the largest expanded uncertainty of both runs; nullptr when none.
struct WorstBudget
{
    const calib::CheckPoint* point = nullptr;
    const char* run = "";
    std::size_t index = 0;
};

// The as-found run is scanned before the as-left run, and a strict > keeps the first of equal
// uncertainties. index counts within its own run, from 0.
WorstBudget LargestUncertainty(const CertificateInput& input)
{
    WorstBudget worst;
    const struct
    {
        const calib::CheckRun* run;
        const char* name;
    } runs[] = {{&input.foundChecks, "проверка до работ"},
                {&input.leftChecks, "проверка после работ"}};
    for (const auto& r : runs)
        for (std::size_t i = 0; i < r.run->points.size(); ++i)
        {
            const calib::CheckPoint& p = r.run->points[i];
            if (worst.point == nullptr || p.budget.expanded > worst.point->budget.expanded)
                worst = {&p, r.name, i};
        }
    return worst;
}

QString BudgetHtml(const CertificateInput& input)
{
    const WorstBudget worst = LargestUncertainty(input);
    // Neither run has a point, so there is no budget to show.
    if (worst.point == nullptr)
        return QStringLiteral("<p>Проверок не было: неопределённость не оценивалась.</p>");
    const calib::CheckPoint& p = *worst.point;
    QString html =
        QStringLiteral(
            "<p>Бюджет точки с наибольшей неопределённостью: %1, точка %2 (эталон %3&nbsp;г). "
            "Для остальных точек бюджет составлен так же, из их собственных отсчётов; "
            "их расширенная неопределённость U указана в таблицах проверок.</p>")
            .arg(QString::fromUtf8(worst.run))
            .arg(worst.index + 1)
            .arg(Number("%.2f", p.reference));
    html += Table({{"Составляющая", 28},
                   {"Значение", 11},
                   {"Распределение", 16},
                   {"Делитель", 10},
                   // Soft hyphens: the two long words would break anywhere.
                   {"Коэффициент чувстви\u00ADтельности", 17},
                   {"Стандартная неопреде\u00ADлённость, г", 18}});
    for (const calib::UncertaintyComponent& c : p.budget.components)
    {
        // A rectangular component is divided by √3 and a normal one by 1, as the divisor column
        // says.
        const bool rectangular =
            c.distribution == calib::UncertaintyComponent::Distribution::Rectangular;
        html += QStringLiteral("<tr>") + Cell(QString::fromUtf8(SourceText(c.source)), false) +
                Cell(Number("%.4g", c.value) + QStringLiteral(" ") +
                     QString::fromUtf8(ValueUnit(c.source))) +
                Cell(rectangular ? QStringLiteral("прямоугольное") : QStringLiteral("нормальное"),
                     false) +
                Cell(rectangular ? QStringLiteral("√3") : QStringLiteral("1")) +
                Cell(Number("%.4g", c.sensitivity) +
                     (QString::fromUtf8(ValueUnit(c.source)) == QStringLiteral("код")
                          ? QStringLiteral(" г/код")
                          : QString())) +
                Cell(Number("%.4f", c.standard)) + QStringLiteral("</tr>");
    }
    // colspan 5 plus the value cell spans all six columns of the heading row.
    html += QStringLiteral("<tr><td colspan=\"5\">Суммарная стандартная неопределённость "
                           "u<sub>c</sub></td>%1</tr>")
                .arg(Cell(Number("%.4f", p.budget.combined)));
    html += QStringLiteral("<tr><td colspan=\"5\">Коэффициент охвата k</td>%1</tr>")
                .arg(Cell(Number("%g", calib::UncertaintyBudget::kCoverage)));
    html += QStringLiteral("<tr><td colspan=\"5\"><b>Расширенная неопределённость U = k · "
                           "u<sub>c</sub></b></td>%1</tr></table>")
                .arg(Cell(QStringLiteral("<b>%1</b>").arg(Number("%.4f", p.budget.expanded))));
    html += QStringLiteral(
        "<p>s — код тензодатчика, t — код температуры: их повторяемость — стандартное отклонение "
        "отсчётов, по которым взято показание. Погрешность эталона — пределы допускаемой "
        "погрешности его класса; разрешение — половина шага индикации веса (0.01 г); остаток "
        "аппроксимации (после работ) — наибольшее расхождение градуировки на её точках. "
        "Суммарная неопределённость — корень из суммы квадратов стандартных; U соответствует "
        "вероятности охвата около 95 %.</p>");
    // The note follows the table so that a budget missing the weight's part is not taken as
    // complete.
    if (!p.budget.weightKnown)
        html += QStringLiteral("<p>Погрешность эталона этой точки неизвестна (груз не из реестра): "
                               "её составляющая не учтена, и U занижена.</p>");
    return html;
}

// The weights hung in this work, each once, smallest first: the checks' references and, when
// the work made a calibration, its points' weights.
std::vector<float> WeightsHung(const CertificateInput& input)
{
    // Calibration weights count only when the work made a calibration. Check references are cast
    // to float so that an equal weight from both sources collapses into one.
    std::vector<float> weights =
        input.calibrationMade ? ReferenceWeights(input.asLeft) : std::vector<float>{};
    for (const calib::CheckRun* run : {&input.foundChecks, &input.leftChecks})
        for (const calib::CheckPoint& p : run->points)
            weights.push_back(static_cast<float>(p.reference));
    std::sort(weights.begin(), weights.end());
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    return weights;
}

QString WeightsUsedHtml(const CertificateInput& input)
{
    // Without named register weights, only the nominal values hung are listed.
    if (input.weightsUsed.empty())
        return QStringLiteral("<p>Грузы из реестра не названы: их классы и свидетельства о "
                              "поверке в сертификате не указаны. Номинальные значения: "
                              "<b>%1</b></p>")
            .arg(WeightsText(WeightsHung(input)));
    // Expiry is judged on the day of the work, not the day the certificate is issued.
    const calib::CalendarDate day = WorkDay(input);
    QString html = Table({{"Обозначение", 15},
                          {"Номинал, г", 12},
                          {"Класс", 8},
                          {"МПЭ, ± г", 10},
                          {"Свидетельство о поверке", 19},
                          {"Действительно до", 15},
                          {"Состояние", 21}});
    QStringList expired;
    for (const calib::ReferenceWeight& w : input.weightsUsed)
    {
        // A class with no permissible error for the nominal prints "—".
        const std::optional<double> mpe = calib::MaximumPermissibleError(w.nominal, w.weightClass);
        const bool out = w.ExpiredOn(day);
        if (out)
            expired << Html(w.id);
        html +=
            QStringLiteral("<tr>") + Cell(Html(w.id), false) + Cell(Number("%.2f", w.nominal)) +
            Cell(QString::fromLatin1(calib::WeightClassName(w.weightClass)), false) +
            Cell(mpe ? Number("%.4g", *mpe) : QStringLiteral("—")) +
            Cell(Html(w.certificate.empty() ? std::string("—") : w.certificate), false) +
            Cell(DateHtml(w.validUntil), false) +
            Cell(out ? QStringLiteral("<b>срок поверки истёк</b>") : QStringLiteral("действует"),
                 false) +
            QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    // The warning repeats, in the text, the ids of every expired weight together with the work
    // day.
    if (!expired.isEmpty())
        html += QStringLiteral("<p><b>Внимание:</b> срок поверки груза %1 истёк до дня работ (%2): "
                               "результаты, полученные с ним, не прослеживаются до эталона.</p>")
                    .arg(expired.join(QStringLiteral(", ")), DateHtml(day));
    return html;
}

// There is one entry per point, in run order: x is the reference, y the error and u the expanded
// uncertainty for the error bars.
PlotSeries CheckSeries(const calib::CheckRun& run)
{
    PlotSeries s;
    for (const calib::CheckPoint& p : run.points)
    {
        s.x.push_back(p.reference);
        s.y.push_back(p.error);
        s.u.push_back(p.budget.expanded);
    }
    return s;
}

PlotSeries CalibrationSeries(const EvaluatedCalibration& e)
{
    PlotSeries s;
    for (const calib::CalibPoint& p : e.points)
    {
        s.x.push_back(p.weight);
        // The difference is taken in double, so two floats close together do not lose digits. The
        // series has no uncertainties.
        s.y.push_back(double(p.calculatedWeight) - double(p.weight));
    }
    return s;
}

bool AnyChecks(const CertificateInput& input)
{
    return input.foundChecks.Made() || input.leftChecks.Made();
}

// The calibration printed as found: none when the work made no calibration (printed once).
bool FoundCalibrationPlotted(const CertificateInput& input)
{
    return input.calibrationMade && input.asFound.known;
}

QString Colour(const QColor& c)
{
    return c.name();
}

// The sections whose heading a page end parts from their content: the first paragraph, a table
// or a picture of the section starts on a later page than the heading, which is not at the top
// of its page.
std::set<int> PartedSections(const QTextDocument& document, double pageHeight, double lineHeight)
{
    // section counts level-3 headings in document order. CertificateHtml numbers its h3 headings
    // the same way, so the numbers returned match the numbers breakBefore expects.
    std::set<int> parted;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // The document is one tall column, and page n covers y from n·pageHeight to (n+1)·pageHeight.
    const auto pageOf = [pageHeight](double y) { return static_cast<int>(y / pageHeight); };
    int section = 0;
    int headingPage = 0;
    bool headingAtTop = true;
    bool firstAfterHeading = false;
    const QTextTable* lastTable = nullptr;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    {
        const double top = layout->blockBoundingRect(block).top();
        if (block.blockFormat().headingLevel() == 3)
        {
            ++section;
            headingPage = pageOf(top);
            // A heading within two lines of its page's top would gain nothing from a break, so it
            // is never reported.
            headingAtTop = top - headingPage * pageHeight < 2 * lineHeight;
            firstAfterHeading = true;
            continue;
        }
        // Every cell of a table is a block. Only the first block of a new table counts as the
        // table's start.
        const QTextTable* table = QTextCursor(block).currentTable();
        const bool startsTable = table != nullptr && table != lastTable;
        lastTable = table;
        // An inline image is stored in its block as the object replacement character.
        const bool picture = block.text().contains(QChar::ObjectReplacementCharacter);
        // A picture too tall for the rest of a page is moved on by its line, not its block.
        const double lineTop = block.layout() != nullptr && block.layout()->lineCount() > 0
                                   ? top + block.layout()->lineAt(0).y()
                                   : top;
        // Worked example: with pageHeight 3000, a heading at y 2950 lies on page 0 and not at its
        // top. If its table then starts at 3010, that is page 1, so the section is parted.
        if (section > 0 && (startsTable || picture || firstAfterHeading) && !headingAtTop &&
            pageOf(lineTop) > headingPage)
            parted.insert(section);
        firstAfterHeading = false;
    }
    return parted;
}

} // namespace

QString CertificateTitle(const CertificateInput& input)
{
    // calibrationMade chooses between the certificate title and the check-only title.
    QString title = QString::fromUtf8(input.calibrationMade ? kCertificateTitle : kCheckOnlyTitle);
    if (input.simulated)
        title = QString::fromUtf8(kSimulatedMark) + QStringLiteral(". ") + title;
    return title;
}

// When a check run was made, the plot shows check errors and calibrations are not plotted.
// Otherwise it shows calibration discrepancies.
PlotInput CertificatePlotInput(const CertificateInput& input)
{
    PlotInput plot;
    if (AnyChecks(input))
    {
        plot.asFound = CheckSeries(input.foundChecks);
        plot.asLeft = CheckSeries(input.leftChecks);
        // Each run is judged against its own largest weight: two tolerances may differ.
        const auto grams = [&input](const calib::CheckRun& run)
        { return input.tolerance.Grams(run.LargestReference()); };
        // With a single tolerance line, the as-left run's tolerance is used when that run was
        // made, else the as-found run's.
        const calib::CheckRun& only =
            input.leftChecks.Made() ? input.leftChecks : input.foundChecks;
        plot.tolerance = grams(only);
        // Two lines are drawn only when both runs were made and their tolerances differ by more
        // than a relative 1e-9. Rounding alone therefore never splits them, while percent mode
        // with different largest references does.
        if (input.foundChecks.Made() && input.leftChecks.Made() &&
            std::fabs(grams(input.foundChecks) - grams(input.leftChecks)) >
                1e-9 * grams(input.foundChecks))
        {
            plot.tolerance = grams(input.foundChecks);
            plot.leftTolerance = grams(input.leftChecks);
        }
        plot.yTitle = QStringLiteral("Погрешность, г");
        return plot;
    }
    // The as-found calibration is plotted only when it was read and the work replaced it.
    // Otherwise the as-left series alone stands for the gauge's one calibration.
    if (FoundCalibrationPlotted(input))
        plot.asFound = CalibrationSeries(Evaluate(input.asFound));
    plot.asLeft = CalibrationSeries(Evaluate(input.asLeft));
    plot.yTitle = QStringLiteral("Расхождение, г");
    return plot;
}

QString CertificateHtml(const CertificateInput& input, const QString& plotName,
                        const std::set<int>& breakBefore)
{
    int sections = 0;
    // Sections are numbered by the order of heading calls, so breakBefore refers to the same
    // numbers on every pass. The one- or two-heading calibration branch shifts the numbers after
    // it, but consistently within one document.
    const auto heading = [&breakBefore, &sections](const QString& text)
    {
        ++sections;
        return QStringLiteral("<h3%1>%2. %3</h3>")
            .arg(breakBefore.count(sections)
                     ? QStringLiteral(" style=\"page-break-before: always\"")
                     : QString())
            .arg(sections)
            .arg(text);
    };
    const auto notGiven = [](const std::string& text)
    { return text.empty() ? QStringLiteral("не указано") : Html(text); };
    const calib::CalendarDate workDay = WorkDay(input);
    QString html = QStringLiteral("<html><body>");
    html +=
        QStringLiteral("<h2 align=\"center\">%1</h2>").arg(CertificateTitle(input).toHtmlEscaped());
    html += QStringLiteral("<p align=\"center\">№ <b>%1</b> от <b>%2</b></p>")
                .arg(Html(CertificateNumber(input.identity, input.madeAt)),
                     input.madeAt.toString(QStringLiteral("dd.MM.yyyy")));
    if (input.simulated)
        html +=
            QStringLiteral(
                "<p align=\"center\" style=\"color: #c00000\"><b>%1: работа выполнена на имитаторе "
                "прибора; сертификат учебный и не подтверждает калибровку настоящего "
                "прибора.</b></p>")
                .arg(QString::fromUtf8(kSimulatedMark));

    html += heading(QStringLiteral("Исполнитель, заказчик и место работ")) +
            QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">") +
            Row(QStringLiteral("Исполнитель (организация, адрес)"),
                input.laboratory.empty() ? QStringLiteral("не указан") : Html(input.laboratory)) +
            Row(QStringLiteral("Заказчик (владелец прибора)"), notGiven(input.customer)) +
            Row(QStringLiteral("Место работ (объект, резервуар)"), notGiven(input.place)) +
            QStringLiteral("</table>");
    html += heading(QStringLiteral("Прибор")) + IdentityHtml(input.identity);

    html += heading(QStringLiteral("Метод")) +
            QStringLiteral(
                "<p>На тензодатчик уровнемера навешивались эталонные грузы, указанные ниже, при "
                "температурах, указанных в таблицах. Показание снималось, когда прибор "
                "устоялся: после навешивания груза получено больше 10 отсчётов, и 10 последних "
                "отсчётов кода тензодатчика и кода температуры лежат в полосе устойчивости "
                "около своего среднего; показанием служит это среднее. Коэффициенты градуировки "
                "найдены методом наименьших квадратов по модели W = K0 + K1·s + K2·s² + "
                "K3·s·t + K4·t (s — код тензодатчика, t — код температуры). При проверке вес "
                "по коэффициентам, хранящимся в приборе, сравнивается с эталонным: "
                "погрешность Δ = показание − эталон.</p>");

    html += heading(QStringLiteral("Работы и условия")) +
            QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    html += Row(QStringLiteral("Дата работ"), DateHtml(workDay));
    html += Row(QStringLiteral("Дата выдачи сертификата"),
                input.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    html += Row(QStringLiteral("Выполнил"), Html(input.technician));
    html += Row(QStringLiteral("Температура окружающего воздуха"),
                input.ambientTemperature
                    ? Number("%.1f", *input.ambientTemperature) + QStringLiteral(" °C")
                    : QStringLiteral("не измерялась"));
    if (input.ambientHumidity)
        html += Row(QStringLiteral("Относительная влажность воздуха"),
                    Number("%.0f", *input.ambientHumidity) + QStringLiteral(" %"));
    html += QStringLiteral("</table>");

    html += heading(QStringLiteral("Эталонные грузы")) + WeightsUsedHtml(input);

    html += heading(QStringLiteral("Допуск и правило принятия решения"));
    html +=
        QStringLiteral("<p>Допуск T: <b>%1</b>.</p>")
            .arg(input.tolerance.mode == calib::Tolerance::Mode::Grams
                     ? QStringLiteral("±%1 г").arg(Grams(input.tolerance.value))
                     : QStringLiteral("±%1 % от наибольшего эталонного веса проверки (в граммах "
                                      "указан при каждой проверке)")
                           .arg(Number("%g", input.tolerance.value)));
    html += DecisionRuleHtml(input.tolerance);

    html += heading(QStringLiteral("Проверка до работ (как найдено)")) +
            CheckRunHtml(input.foundChecks, input.tolerance);

    // Both calibrations are evaluated even when one is not printed. An unread one has no points,
    // so its result is empty.
    const EvaluatedCalibration found = Evaluate(input.asFound);
    const EvaluatedCalibration left = Evaluate(input.asLeft);
    if (input.calibrationMade)
    {
        html += heading(QStringLiteral("Градуировка до работ (как найдено)"));
        if (input.asFound.known)
            html += CalibrationHtml(input.asFound, found, false, {});
        else
            html += QStringLiteral("<p>Градуировка, которую хранил прибор, не прочитана: сведений "
                                   "о ней нет.</p>");
        html += heading(QStringLiteral("Градуировка после работ (как оставлено)"));
        html += CalibrationHtml(input.asLeft, left, true, input.asLeftCheck);
    }
    else
    {
        html += heading(QStringLiteral("Градуировка прибора (в ходе работ не изменялась)"));
        html += CalibrationHtml(input.asLeft, left, true, input.asLeftCheck);
    }

    html += heading(QStringLiteral("Проверка после работ (как оставлено)")) +
            CheckRunHtml(input.leftChecks, input.tolerance);

    html += heading(QStringLiteral("Неопределённость измерений")) + BudgetHtml(input);

    const PlotInput plot = CertificatePlotInput(input);
    const bool checks = AnyChecks(input);
    html += heading(checks ? QStringLiteral("Погрешность по весу")
                           : QStringLiteral("Расхождения по весу"));
    // The picture is placed only when some series has points; otherwise a sentence says there are
    // none.
    if (plot.asFound.Empty() && plot.asLeft.Empty())
    {
        html += QStringLiteral("<p>Точек для графика нет.</p>");
    }
    else
    {
        // The picture is shown at its CSS size, while the resource holds kPlotScale times as many
        // pixels.
        html += QStringLiteral("<p><img src=\"%1\" width=\"%2\" height=\"%3\"></p>")
                    .arg(plotName)
                    .arg(kPlotWidthPx)
                    .arg(kPlotHeightPx);
        QStringList legend;
        const QString what = checks ? QStringLiteral("проверка") : QStringLiteral("градуировка");
        if (!plot.asFound.Empty())
            legend << QStringLiteral("<span style=\"color: %1\">○</span> %2 до работ")
                          .arg(Colour(kAsFoundColor), what);
        if (!plot.asLeft.Empty())
            legend << QStringLiteral("<span style=\"color: %1\">■</span> %2 после работ")
                          .arg(Colour(kAsLeftColor), what);
        // CertificatePlotInput always sets tolerance whenever a run was made, so it can be read
        // here. leftTolerance is set only for two different tolerances, and then each line takes
        // its run's colour.
        if (checks)
            legend << QStringLiteral("вертикальный отрезок — ±U (k = 2)")
                   << (plot.leftTolerance
                           ? QStringLiteral("<span style=\"color: %1\">- - -</span> допуск до работ "
                                            "±%2 г, <span style=\"color: %3\">- - -</span> "
                                            "после работ ±%4 г")
                                 .arg(Colour(kAsFoundColor), Grams(*plot.tolerance),
                                      Colour(kAsLeftColor), Grams(*plot.leftTolerance))
                           : QStringLiteral("<span style=\"color: %1\">- - -</span> допуск ±T = "
                                            "±%2 г")
                                 .arg(Colour(kToleranceColor), Grams(*plot.tolerance)));
        else
            legend << QStringLiteral("расхождение — вес по коэффициентам минус вес груза");
        html += QStringLiteral("<p>%1</p>").arg(legend.join(QStringLiteral("&nbsp;&nbsp;&nbsp; ")));
    }

    html += heading(QStringLiteral("Заключение"));
    html += QStringLiteral("<p>Результаты относятся только к откалиброванному прибору.</p>");
    // An interval of 0 or an unknown work day leaves the due date out.
    if (const std::optional<calib::CalendarDate> due = NextDueDate(input))
        html += QStringLiteral("<p>Дата следующей калибровки: <b>%1</b> (через %2 мес. от даты "
                               "работ).</p>")
                    .arg(DateHtml(*due))
                    .arg(input.intervalMonths);
    html += QStringLiteral("<p>Сертификат не может быть воспроизведён иначе как полностью.</p>");

    const QString blank = QStringLiteral("______________________");
    // %1 is the technician and %3 the signatory or a blank line. Every other %2 is a blank line to
    // sign or write on, including the customer's name.
    html += heading(QStringLiteral("Подписи")) +
            QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"8\">"
                "<tr><td width=\"38%\">Калибровку выполнил</td><td>%2</td><td>/ %1 /</td></tr>"
                "<tr><td>Утвердил (уполномоченное лицо)</td><td>%2</td>"
                "<td>/ %3 /</td></tr>"
                "<tr><td>Представитель заказчика</td><td>%2</td><td>/ %2 /</td></tr>"
                "<tr><td>Дата</td><td>%2</td><td></td></tr></table>")
                .arg(Html(input.technician), blank,
                     input.signatory.empty() ? blank : Html(input.signatory));
    return html + QStringLiteral("</body></html>");
}

bool WriteCertificatePdf(const CertificateInput& input, const QString& path, QString& error,
                         const std::function<bool()>& stop)
{
    // Overlong texts are refused before any layout, because laying them out can take minutes.
    if (const std::optional<OverlongText> overlong = FindOverlongText(input))
    {
        error = QString::fromStdString(overlong->Text());
        return false;
    }
    const QString number = QString::fromStdString(CertificateNumber(input.identity, input.madeAt));
    // The PDF is built in memory so that the file is touched only once the whole document is
    // ready.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The writer lives only inside this block, so it is gone before the buffer is closed and
        // read.
        QPdfWriter writer(&pdf);
        writer.setResolution(kResolution);
        // Margins are in millimetres: 20 on the left and 12 on the other sides.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 12, 12, 12), QPageLayout::Millimeter));
        const QString title = CertificateTitle(input);
        writer.setTitle(QStringLiteral("%1 № %2").arg(title, number));
        writer.setCreator(QStringLiteral("Dorvane"));

        QTextDocument document;
        // Laying out on the writer makes text sizes match the 300 dpi page rather than the screen.
        document.documentLayout()->setPaintDevice(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(kBodyPoints);
        document.setDefaultFont(font);
        // No margin is added, because the body rectangle below already places the text on the
        // page.
        document.setDocumentMargin(0);
        const QString plotName = QStringLiteral("plot.png");
        // The plot is registered under plotName, which the img tag in the HTML names.
        document.addResource(
            QTextDocument::ImageResource, QUrl(plotName),
            DiscrepancyPlot(CertificatePlotInput(input),
                            QSize(kPlotWidthPx * kPlotScale, kPlotHeightPx * kPlotScale),
                            kPlotLabelPx));

        QPainter painter;
        if (!painter.begin(&writer))
        {
            error = QStringLiteral("не удалось начать документ PDF");
            return false;
        }
        QFont small = font;
        small.setPointSizeF(kBodyPoints - 1);
        const QFontMetricsF metrics(small, &writer);
        // A line of the small font, in dots, sizes the header, the footer and the test for
        // headings at the top of a page.
        const double line = metrics.height();
        const QRectF page(0, 0, writer.width(), writer.height());
        const double headerH = line * 2;
        const double footerH = line * 2;
        const QRectF body(0, headerH, page.width(), page.height() - headerH - footerH);
        // The document's page height equals the body's height, so its pageCount() and the slices
        // painted below agree.
        document.setPageSize(body.size());
        // A section whose heading stays at the foot of a page while its table or picture goes
        // on to the next starts on a new page.
        std::set<int> breaks;
        // Each pass lays the document out again with every break found so far, since a new break
        // moves later sections and may split others. breaks only grows and is bounded by the
        // number of sections, so the loop ends.
        for (;;)
        {
            document.setHtml(CertificateHtml(input, plotName, breaks));
            const std::set<int> parted = PartedSections(document, body.height(), line);
            const std::size_t before = breaks.size();
            breaks.insert(parted.begin(), parted.end());
            if (breaks.size() == before)
                break;
        }
        const int pages = document.pageCount();
        for (int i = 0; i < pages; ++i)
        {
            if (i > 0)
                writer.newPage();
            painter.setFont(small);
            painter.setPen(Qt::black);
            // The title on the left and the number on the right share the first header line, with
            // a rule under it.
            painter.drawText(QRectF(0, 0, page.width(), line), Qt::AlignLeft | Qt::AlignTop, title);
            painter.drawText(QRectF(0, 0, page.width(), line), Qt::AlignRight | Qt::AlignTop,
                             QStringLiteral("№ %1").arg(number));
            painter.drawLine(QPointF(0, line * 1.3), QPointF(page.width(), line * 1.3));
            // The page count printed is the document's final count after all breaks were added.
            painter.drawText(QRectF(0, page.height() - line, page.width(), line),
                             Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("Страница %1 из %2").arg(i + 1).arg(pages));
            if (input.simulated)
            {
                // A practice certificate is told from a real one on every page, not only on
                // the first.
                painter.save();
                QFont mark = small;
                mark.setBold(true);
                painter.setFont(mark);
                painter.setPen(QColor(192, 0, 0));
                painter.drawText(QRectF(0, page.height() - line, page.width(), line),
                                 Qt::AlignLeft | Qt::AlignBottom,
                                 QStringLiteral("%1: имитатор прибора, не для учёта")
                                     .arg(QString::fromUtf8(kSimulatedMark)));
                painter.restore();
            }

            painter.save();
            // Page i shows the document's slice from i·height to (i+1)·height. For example, with a
            // body 3000 high, page 2 draws y 6000 to 9000 at the body's top. The clip keeps
            // neighbouring slices out.
            painter.translate(body.left(), body.top() - i * body.height());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, i * body.height(), body.width(), body.height());
            context.palette.setColor(QPalette::Text, Qt::black);
            painter.setClipRect(context.clip);
            document.documentLayout()->draw(&painter, context);
            painter.restore();
        }
        painter.end();
    }
    pdf.close();

    // With no stop function, or one that returns false, the work goes on. A stop sets the error
    // text.
    const auto stopped = [&stop, &error]
    {
        if (!stop || !stop())
            return false;
        error = QStringLiteral("прервано");
        return true;
    };
    // A stop before the file is opened leaves the target untouched.
    if (stopped())
        return false;
    QSaveFile file(path);
    // A short write counts as a failure, and the file's error text is returned.
    if (file.open(QIODevice::WriteOnly) && file.write(pdf.data()) == pdf.data().size())
    {
        // Asked once more before the file takes its name: a stop now leaves no file behind.
        if (stopped())
        {
            file.cancelWriting();
            return false;
        }
        // Commit gives the file its name only when it was written in full. A failed commit also
        // falls through to the error text.
        if (file.commit())
            return true;
    }
    error = file.errorString();
    return false;
}

} // namespace dorvane::certificate
