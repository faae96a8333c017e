/*
 * Draws the certificate's error plot into a white RGB image. It first collects the value ranges.
 * The y range takes in zero, every point widened by its error bar, and both tolerances. From these
 * ranges it picks round ticks with NiceTicks and derives the frame's margins from the label font's
 * metrics. It then paints layer by layer: grid, tick labels and axis titles, the zero and
 * tolerance lines, then the two series as marks with bars, and last the frame and the ±T labels.
 * Each later layer lies over the earlier ones.
 */
#include "certificate/DiscrepancyPlot.h"

#include "certificate/PlotTicks.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dorvane::certificate
{

namespace
{
// The most ticks NiceTicks may put on either axis.
constexpr int kMostTicks = 10;

// An empty range starts inverted, so the first finite value sets both ends and Set() stays false
// until then.
struct Range
{
    double lo = INFINITY;
    double hi = -INFINITY;

    void Add(double v)
    {
        // A NaN or infinite reading is left out rather than stretching the axis to infinity.
        if (!std::isfinite(v))
            return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool Set() const { return lo <= hi; }
};

QString Text(const AxisTicks& ticks, double value)
{
    return QString::fromStdString(ticks.Label(value));
}
} // namespace

QImage DiscrepancyPlot(const PlotInput& input, QSize size, int labelPixels)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);

    Range xs;
    Range ys;
    // Zero is always in the error range, so the zero line is always drawn and ys is set even with
    // no points.
    ys.Add(0);
    // Only indices present in both x and y count; a longer vector's tail is ignored, as in the
    // drawing loop below.
    for (const PlotSeries* s : {&input.asFound, &input.asLeft})
        for (std::size_t i = 0; i < s->x.size() && i < s->y.size(); ++i)
        {
            xs.Add(s->x[i]);
            // A missing u counts as 0; fabs lets a negative u still widen both ways, e.g. y 0.3, u
            // 0.1 adds 0.2 and 0.4.
            const double u = i < s->u.size() ? std::fabs(s->u[i]) : 0;
            ys.Add(s->y[i] - u);
            ys.Add(s->y[i] + u);
        }
    // Both ends of each tolerance go into the range so the dashed lines fall inside the plot.
    for (const std::optional<double>& t : {input.tolerance, input.leftTolerance})
        if (t)
        {
            ys.Add(*t);
            ys.Add(-*t);
        }
    // With no finite x the axis is the single value 0, which NiceTicks widens to -1..1.
    if (!xs.Set())
        xs.Add(0);
    const AxisTicks xTicks = NiceTicks(xs.lo, xs.hi, kMostTicks);
    const AxisTicks yTicks = NiceTicks(ys.lo, ys.hi, kMostTicks);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(labelPixels);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    // Tick marks are a third of the label height long.
    const double tick = labelPixels / 3.0;
    // The widest y label sets the left margin.
    double yLabelWidth = 0;
    for (double v : yTicks.values)
        yLabelWidth = std::max(yLabelWidth, metrics.horizontalAdvance(Text(yTicks, v)));
    const double line = metrics.height();
    // The frame: the y title turned on the left, the labels beside the ticks.
    const double left = line * 1.4 + yLabelWidth + tick * 2;
    const double top = line * 0.8;
    // The right margin leaves room for the tolerance labels, measured on "−T", plus a gap.
    const double right = size.width() - metrics.horizontalAdvance(QStringLiteral("−T")) - tick * 3;
    // The bottom margin holds the x labels and the x title, 2.6 lines in all.
    const double bottom = size.height() - line * 2.6 - tick;
    const QRectF plot(left, top, right - left, bottom - top);

    // A little room beyond the outermost ticks, so that marks and bars there stay off the frame.
    const double xPad = (xTicks.values.back() - xTicks.values.front()) * 0.04;
    // Each axis is padded beyond its outer ticks, 4% of the tick span for x and 3% for y, e.g. x
    // ticks 0..100 map -4..104.
    const double x0 = xTicks.values.front() - xPad;
    const double x1 = xTicks.values.back() + xPad;
    const double yPad = (yTicks.values.back() - yTicks.values.front()) * 0.03;
    const double y0 = yTicks.values.front() - yPad;
    const double y1 = yTicks.values.back() + yPad;
    const auto px = [&](double x) { return plot.left() + (x - x0) / (x1 - x0) * plot.width(); };
    // Pixel y grows downward, so larger errors map nearer plot.top().
    const auto py = [&](double y) { return plot.bottom() - (y - y0) / (y1 - y0) * plot.height(); };

    // Grid and labels.
    const double thin = std::max(1.0, labelPixels / 14.0);
    // Light grey grid first, so ticks, lines and marks paint over it.
    p.setPen(QPen(QColor(225, 225, 225), thin));
    for (double v : xTicks.values)
        p.drawLine(QPointF(px(v), plot.top()), QPointF(px(v), plot.bottom()));
    for (double v : yTicks.values)
        p.drawLine(QPointF(plot.left(), py(v)), QPointF(plot.right(), py(v)));
    p.setPen(QPen(Qt::black, thin));
    for (double v : xTicks.values)
    {
        p.drawLine(QPointF(px(v), plot.bottom()), QPointF(px(v), plot.bottom() + tick));
        // A 400 px box centred on the tick centres the label whatever its width.
        p.drawText(QRectF(px(v) - 200, plot.bottom() + tick, 400, line),
                   Qt::AlignHCenter | Qt::AlignTop, Text(xTicks, v));
    }
    for (double v : yTicks.values)
    {
        p.drawLine(QPointF(plot.left() - tick, py(v)), QPointF(plot.left(), py(v)));
        // Y labels end 1.5 tick lengths left of the frame, leaving room for the tick mark.
        p.drawText(QRectF(0, py(v) - line / 2, plot.left() - tick * 1.5, line),
                   Qt::AlignRight | Qt::AlignVCenter, Text(yTicks, v));
    }
    p.drawText(QRectF(plot.left(), size.height() - line * 1.3, plot.width(), line),
               Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Эталонный вес, г"));
    p.save();
    // The rotation turns about the left edge at the plot's vertical middle. The text box, centred
    // on 0 in rotated coordinates, therefore centres the title on the plot's height. restore()
    // undoes the turn.
    p.translate(line * 0.1, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), line), Qt::AlignHCenter | Qt::AlignTop,
               input.yTitle);
    p.restore();

    // Clipping to the plot, plus one pen width, cuts bars or marks that reach past the padding.
    // Without it they would run over the labels.
    p.setClipRect(plot.adjusted(-thin, -thin, thin, thin));
    // Zero, and the tolerance's two lines.
    p.setPen(QPen(QColor(110, 110, 110), thin));
    p.drawLine(QPointF(plot.left(), py(0)), QPointF(plot.right(), py(0)));
    // One pair of lines for both runs in green, or each run's pair in its own colour.
    const struct
    {
        std::optional<double> value;
        QColor color;
    } tolerances[] = {
        {input.tolerance, input.leftTolerance ? kAsFoundColor : kToleranceColor},
        {input.leftTolerance, kAsLeftColor},
    };
    for (const auto& t : tolerances)
    {
        if (!t.value)
            continue;
        p.setPen(QPen(t.color, thin * 2, Qt::DashLine));
        for (double v : {*t.value, -*t.value})
            p.drawLine(QPointF(plot.left(), py(v)), QPointF(plot.right(), py(v)));
    }

    // The two series side by side: as found to the left of its weight, as left to the right,
    // so neither hides the other where both checked the same weight.
    const double mark = std::max(4.0, labelPixels / 2.6);
    // Each series is shifted 1.3 mark radii, enough to keep the two marks apart.
    const double shift = mark * 1.3;
    const struct
    {
        const PlotSeries* series;
        QColor color;
        double dx;
        bool filled;
    } kinds[] = {
        {&input.asFound, kAsFoundColor, -shift, false},
        {&input.asLeft, kAsLeftColor, shift, true},
    };
    // The side shift applies only when both series have points; Empty() looks at x alone.
    const bool both = !input.asFound.Empty() && !input.asLeft.Empty();
    for (const auto& k : kinds)
    {
        const PlotSeries& s = *k.series;
        const double dx = both ? k.dx : 0;
        const QPen pen(k.color, thin * 2);
        for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
        {
            // A point whose x or y is not finite is skipped entirely, bar included.
            if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i]))
                continue;
            const QPointF c(px(s.x[i]) + dx, py(s.y[i]));
            p.setPen(pen);
            // Bars are drawn only for a positive u, with caps 0.7 mark radii to each side.
            if (i < s.u.size() && s.u[i] > 0)
            {
                const double top = py(s.y[i] + s.u[i]);
                const double low = py(s.y[i] - s.u[i]);
                p.drawLine(QPointF(c.x(), top), QPointF(c.x(), low));
                p.drawLine(QPointF(c.x() - mark * 0.7, top), QPointF(c.x() + mark * 0.7, top));
                p.drawLine(QPointF(c.x() - mark * 0.7, low), QPointF(c.x() + mark * 0.7, low));
            }
            const QRectF box(c.x() - mark, c.y() - mark, mark * 2, mark * 2);
            if (k.filled)
            {
                // The square is inset by 15% of the mark radius on each side.
                p.fillRect(box.adjusted(mark * 0.15, mark * 0.15, -mark * 0.15, -mark * 0.15),
                           k.color);
            }
            else
            {
                // The hollow circle is filled white, so grid and tolerance lines do not show
                // through it.
                p.setBrush(Qt::white);
                p.drawEllipse(box);
                p.setBrush(Qt::NoBrush);
            }
        }
    }
    // Clipping ends here so the frame and the ±T labels outside the plot can be drawn.
    p.setClipping(false);

    p.setPen(QPen(Qt::black, thin));
    p.setBrush(Qt::NoBrush);
    // The frame goes on after the data, so marks at the edge sit under it.
    p.drawRect(plot);
    for (const auto& t : tolerances)
    {
        if (!t.value)
            continue;
        p.setPen(t.color);
        // Each tolerance line gets +T and −T labels to the right of the frame, at the line's
        // height and in its colour.
        for (const auto& [v, name] : {std::pair{*t.value, QStringLiteral("+T")},
                                      std::pair{-*t.value, QStringLiteral("−T")}})
            p.drawText(QRectF(plot.right() + tick, py(v) - line / 2, size.width(), line),
                       Qt::AlignLeft | Qt::AlignVCenter, name);
    }
    return image;
}

} // namespace dorvane::certificate
