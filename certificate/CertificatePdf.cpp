#include "certificate/CertificatePdf.h"

#include "certificate/DiscrepancyPlot.h"
#include "base/TextFormat.h"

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
#include <QTextTable>
#include <QUrl>

#include <charconv>
#include <iterator>

namespace dorvane::certificate
{

namespace
{
constexpr int kResolution = 300;    // dots per inch of the page
constexpr double kBodyPoints = 9.5; // the body's font size
constexpr int kPlotWidthPx = 640;   // the plot on the page, in CSS pixels (about 170 mm)
constexpr int kPlotHeightPx = 300;
constexpr int kPlotScale = 2; // picture pixels per CSS pixel
constexpr int kPlotLabelPx = 11 * kPlotScale;

QString Html(const std::string& utf8)
{
    return QString::fromStdString(utf8).toHtmlEscaped();
}

QString Number(const char* format, double value)
{
    return QString::fromStdString(base::FormatText(format, value));
}

// The shortest text that reads back as the same single: 1e-07, not 1.00000001e-07.
QString Shortest(float value)
{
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
    return QString::fromStdString(base::FormatText("%02X (%u)", code, unsigned(code)));
}

QString IdentityHtml(const CertificateIdentity& id)
{
    const QString notRead = QStringLiteral("не прочитано");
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
        const bool worst = static_cast<int>(i) == e.worst;
        const QString open = worst ? QStringLiteral("<b>") : QString();
        const QString close = worst ? QStringLiteral("</b>") : QString();
        html += QStringLiteral("<tr><td align=\"right\">%1</td>").arg(i + 1);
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
    if (e.worst >= 0)
        html += QStringLiteral("<p>Наибольшее расхождение: <b>%1 г</b> (точка %2)</p>")
                    .arg(Number("%.4f", e.largest))
                    .arg(e.worst + 1);
    if (asLeft)
        html += QStringLiteral("<p>Запись в прибор: <b>%1</b></p>").arg(Html(check));
    return html;
}

QString WeightsText(const std::vector<float>& weights)
{
    if (weights.empty())
        return QStringLiteral("—");
    QStringList texts;
    for (float w : weights)
        texts << Number("%.2f", w);
    return texts.join(QStringLiteral("; ")) + QStringLiteral(" г");
}

QString Colour(const QColor& c)
{
    return c.name();
}

// The sections whose heading a page end parts from their content: a table or a picture of the
// section starts on a later page than the heading, which is not at the top of its page.
std::set<int> PartedSections(const QTextDocument& document, double pageHeight, double lineHeight)
{
    std::set<int> parted;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const auto pageOf = [pageHeight](double y) { return static_cast<int>(y / pageHeight); };
    int section = 0;
    int headingPage = 0;
    bool headingAtTop = true;
    const QTextTable* lastTable = nullptr;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    {
        const double top = layout->blockBoundingRect(block).top();
        if (block.blockFormat().headingLevel() == 3)
        {
            ++section;
            headingPage = pageOf(top);
            headingAtTop = top - headingPage * pageHeight < 2 * lineHeight;
            continue;
        }
        const QTextTable* table = QTextCursor(block).currentTable();
        const bool startsTable = table != nullptr && table != lastTable;
        lastTable = table;
        const bool picture = block.text().contains(QChar::ObjectReplacementCharacter);
        if (section > 0 && (startsTable || picture) && !headingAtTop && pageOf(top) > headingPage)
            parted.insert(section);
    }
    return parted;
}

} // namespace

QString CertificateHtml(const CertificateInput& input, const QString& plotName,
                        const std::set<int>& breakBefore)
{
    const auto heading = [&breakBefore](int number, const char* text)
    {
        return QStringLiteral("<h3%1>%2. %3</h3>")
            .arg(breakBefore.count(number) ? QStringLiteral(" style=\"page-break-before: always\"")
                                           : QString())
            .arg(number)
            .arg(QString::fromUtf8(text));
    };
    const EvaluatedCalibration found = Evaluate(input.asFound);
    const EvaluatedCalibration left = Evaluate(input.asLeft);
    QString html = QStringLiteral("<html><body>");
    html +=
        QStringLiteral("<h2 align=\"center\">%1</h2>").arg(QString::fromUtf8(kCertificateTitle));
    html += QStringLiteral("<p align=\"center\">№ <b>%1</b> от <b>%2</b></p>")
                .arg(Html(CertificateNumber(input.identity, input.madeAt)),
                     input.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")));

    html += heading(1, "Прибор") + IdentityHtml(input.identity);
    html += heading(2, "Работы") +
            QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    html += Row(QStringLiteral("Дата и время"),
                input.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    html += Row(QStringLiteral("Выполнил"), Html(input.technician));
    html += Row(QStringLiteral("Место"), Html(input.place));
    html += Row(QStringLiteral("Эталонные грузы"), WeightsText(ReferenceWeights(input.asLeft)));
    html += QStringLiteral("</table>");

    html += heading(3, "Градуировка до работ (как найдено)");
    if (input.asFound.known)
        html += CalibrationHtml(input.asFound, found, false, {});
    else
        html += QStringLiteral("<p>Градуировка, которую хранил прибор, не прочитана: сведений "
                               "о ней нет.</p>");

    html += heading(4, "Градуировка после работ (как оставлено)");
    html += CalibrationHtml(input.asLeft, left, true, input.asLeftCheck);

    html += heading(5, "Расхождения по весу");
    const bool foundPlotted = input.asFound.known && !found.points.empty();
    if (!foundPlotted && left.points.empty())
    {
        html += QStringLiteral("<p>Точек для графика нет.</p>");
    }
    else
    {
        html += QStringLiteral("<p><img src=\"%1\" width=\"%2\" height=\"%3\"></p>")
                    .arg(plotName)
                    .arg(kPlotWidthPx)
                    .arg(kPlotHeightPx);
        QString legend;
        if (foundPlotted)
            legend +=
                QStringLiteral("<span style=\"color: %1\">○</span> до работ&nbsp;&nbsp;&nbsp;")
                    .arg(Colour(kAsFoundColor));
        if (!left.points.empty())
            legend += QStringLiteral("<span style=\"color: %1\">□</span> после работ")
                          .arg(Colour(kAsLeftColor));
        html += QStringLiteral("<p>%1</p>").arg(legend);
    }

    html += heading(6, "Подписи") +
            QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"8\">"
                "<tr><td width=\"35%\">Калибровку выполнил</td><td>______________________</td>"
                "<td>/ %1 /</td></tr>"
                "<tr><td>Представитель владельца прибора</td><td>______________________</td>"
                "<td>/ ______________________ /</td></tr>"
                "<tr><td>Дата</td><td>______________________</td><td></td></tr></table>")
                .arg(Html(input.technician));
    return html + QStringLiteral("</body></html>");
}

bool WriteCertificatePdf(const CertificateInput& input, const QString& path, QString& error,
                         const std::function<bool()>& stop)
{
    if (const std::optional<OverlongText> overlong = FindOverlongText(input))
    {
        error = QString::fromStdString(overlong->Text());
        return false;
    }
    const QString number = QString::fromStdString(CertificateNumber(input.identity, input.madeAt));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 12, 12, 12), QPageLayout::Millimeter));
        writer.setTitle(
            QStringLiteral("%1 № %2").arg(QString::fromUtf8(kCertificateTitle), number));
        writer.setCreator(QStringLiteral("Dorvane"));

        QTextDocument document;
        document.documentLayout()->setPaintDevice(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(kBodyPoints);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        const QString plotName = QStringLiteral("plot.png");
        document.addResource(
            QTextDocument::ImageResource, QUrl(plotName),
            DiscrepancyPlot(input.asFound.known ? Evaluate(input.asFound).points
                                                : std::vector<calib::CalibPoint>{},
                            Evaluate(input.asLeft).points,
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
        const double line = metrics.height();
        const QRectF page(0, 0, writer.width(), writer.height());
        const double headerH = line * 2;
        const double footerH = line * 2;
        const QRectF body(0, headerH, page.width(), page.height() - headerH - footerH);
        document.setPageSize(body.size());
        // A section whose heading stays at the foot of a page while its table or picture goes
        // on to the next starts on a new page.
        std::set<int> breaks;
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
            painter.drawText(QRectF(0, 0, page.width(), line), Qt::AlignLeft | Qt::AlignTop,
                             QString::fromUtf8(kCertificateTitle));
            painter.drawText(QRectF(0, 0, page.width(), line), Qt::AlignRight | Qt::AlignTop,
                             QStringLiteral("№ %1").arg(number));
            painter.drawLine(QPointF(0, line * 1.3), QPointF(page.width(), line * 1.3));
            painter.drawText(QRectF(0, page.height() - line, page.width(), line),
                             Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("Страница %1 из %2").arg(i + 1).arg(pages));

            painter.save();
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

    const auto stopped = [&stop, &error]
    {
        if (!stop || !stop())
            return false;
        error = QStringLiteral("прервано");
        return true;
    };
    if (stopped())
        return false;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(pdf.data()) == pdf.data().size())
    {
        // Asked once more before the file takes its name: a stop now leaves no file behind.
        if (stopped())
        {
            file.cancelWriting();
            return false;
        }
        if (file.commit())
            return true;
    }
    error = file.errorString();
    return false;
}

} // namespace dorvane::certificate
