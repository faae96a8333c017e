/*
 * Turns a JSON chart description into settings on an AutoPanel and into arrays that the panel's
 * series point into. LoadChartJson parses the document and reads the panel-wide keys through small
 * readers. Each reader returns its fallback for an absent key and throws Fault for a wrong type or
 * range. It then sets up each series and, as a last pass, links partners. Fault is caught once at
 * the top and becomes the error text, so any bad value stops the load. Series arrays live in
 * ChartJsonData lists, whose elements never move, so the raw pointers stored in the graphs stay
 * valid as later arrays are added.
 */
#include "ChartJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

using namespace dorvane::chart;

namespace
{
// Bound on width and height in pixels; at 8000x8000 an RGB32 picture takes 256,000,000 bytes.
constexpr int kMaxSide = 8000;
// Applies both to one array and to the sum of count over all series.
constexpr qsizetype kMaxPoints = 20'000'000;
constexpr int kMaxSeries = 1000;

// A type of its own, so the catch blocks turn only these messages into error text.
struct Fault : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const QString& what)
{
    throw Fault(what.toStdString());
}

// An absent key yields fallback; a present value that is not a JSON number (null, or "5" as text)
// fails.
double Number(const QJsonObject& o, const char* key, double fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble())
        Fail(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    return v.toDouble();
}

int Integer(const QJsonObject& o, const char* key, int fallback, int lo, int hi)
{
    // The fallback passes the same range check, so it must lie in [lo, hi]. A value of 3.0 passes
    // and 3.5 fails, and the check comes before the cast, so the cast never sees a value outside
    // int.
    const double d = Number(o, key, fallback);
    if (d != std::floor(d) || d < lo || d > hi)
        Fail(QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                 .arg(QLatin1String(key))
                 .arg(lo)
                 .arg(hi));
    return static_cast<int>(d);
}

bool Bool(const QJsonObject& o, const char* key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isBool())
        Fail(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return v.toBool();
}

std::string Text(const QJsonObject& o, const char* key, const std::string& fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isString())
        Fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return v.toString().toStdString();
}

gdi::COLORREF Colour(const QJsonObject& o, const char* key, gdi::COLORREF fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    // "#0700e0" parses to 0x0700E0 and gives RGB(7, 0, 224); "#fff" or a text without the '#'
    // falls through to the failure below.
    if (v.isString())
    {
        const QString s = v.toString();
        bool ok = false;
        const uint rgb = s.mid(1).toUInt(&ok, 16);
        if (s.size() == 7 && s.startsWith(QLatin1Char('#')) && ok)
            return gdi::RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    else if (v.isArray() && v.toArray().size() == 3)
    {
        const QJsonArray a = v.toArray();
        int c[3];
        bool ok = true;
        for (int i = 0; i < 3; ++i)
        {
            // Every element must be a whole number from 0 to 255; [7, 0, 224] gives the same
            // colour as "#0700e0".
            const double d = a[i].toDouble(-1);
            ok = ok && a[i].isDouble() && d >= 0 && d <= 255 && d == std::floor(d);
            c[i] = static_cast<int>(d);
        }
        if (ok)
            return gdi::RGB(c[0], c[1], c[2]);
    }
    // Reached by any present value not returned above, including arrays of the wrong length.
    Fail(QStringLiteral("\"%1\" must be \"#rrggbb\" or [r, g, b]").arg(QLatin1String(key)));
}

// A number or one of the names, by position.
int Choice(const QJsonObject& o, const char* key, int fallback,
           std::initializer_list<const char*> names)
{
    // A name maps to its position, e.g. marker "square" gives 4. A number goes through Integer,
    // limited to 0 .. names - 1, and an absent key gives fallback.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
    {
        int i = 0;
        for (const char* name : names)
        {
            if (v.toString() == QLatin1String(name))
                return i;
            ++i;
        }
        // For the message: an unknown name lists every accepted one, each after a space.
        QString list;
        for (const char* name : names)
            list += QStringLiteral(" ") + QLatin1String(name);
        Fail(QStringLiteral("\"%1\" must be one of:%2").arg(QLatin1String(key), list));
    }
    return Integer(o, key, fallback, 0, static_cast<int>(names.size()) - 1);
}

gdi::LOGFONT Font(const QJsonObject& parent, const char* key, const gdi::LOGFONT& fallback)
{
    const QJsonValue v = parent.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isObject())
        Fail(QStringLiteral("\"%1\" must be an object").arg(QLatin1String(key)));
    const QJsonObject o = v.toObject();
    // Starts from the fallback font, so only the keys given change it.
    gdi::LOGFONT font = fallback;
    font.faceName = Text(o, "face", font.faceName);
    if (o.contains(QLatin1String("points")))
    {
        // Points are rounded to tenths, e.g. 8.25 gives 83. The face read just above is the one
        // passed to PointFont.
        const int tenths = static_cast<int>(std::lround(Number(o, "points", 8) * 10));
        if (tenths < 1 || tenths > 2000)
            Fail(QStringLiteral("\"points\" must lie between 0.1 and 200"));
        font.height = gdi::PointFont(font.faceName.c_str(), tenths).height;
    }
    // An explicit "height" is read after "points" and wins, since its fallback is the height just
    // derived.
    font.height = Integer(o, "height", font.height, -500, 500);
    font.weight = Integer(o, "weight", font.weight, 0, 1000);
    font.italic = Bool(o, "italic", font.italic);
    font.charSet = static_cast<std::uint8_t>(Integer(o, "charSet", font.charSet, 0, 255));
    return font;
}

const std::vector<double>* Values(const QJsonObject& o, const char* key, ChartJsonData& data)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Null counts as absent. A present array is copied into a new vector appended to data.values;
    // its address stays fixed while later arrays are added.
    if (v.isUndefined() || v.isNull())
        return nullptr;
    if (!v.isArray())
        Fail(QStringLiteral("\"%1\" must be an array of numbers").arg(QLatin1String(key)));
    const QJsonArray a = v.toArray();
    if (a.size() > kMaxPoints)
        Fail(QStringLiteral("\"%1\" has too many values").arg(QLatin1String(key)));
    std::vector<double>& out = data.values.emplace_back();
    out.reserve(static_cast<std::size_t>(a.size()));
    for (const QJsonValue& e : a)
    {
        if (!e.isDouble())
            Fail(QStringLiteral("\"%1\" must hold numbers only").arg(QLatin1String(key)));
        out.push_back(e.toDouble());
    }
    return &out;
}

void Range(const QJsonObject& root, const char* key, bool& autoFlag, double& lo, double& hi)
{
    const QJsonValue v = root.value(QLatin1String(key));
    if (v.isUndefined())
        return;
    if (!v.isObject())
        Fail(QStringLiteral("\"%1\" must be an object with \"min\" and \"max\"")
                 .arg(QLatin1String(key)));
    const QJsonObject o = v.toObject();
    // A missing limit defaults to 0 or 1: {"max": 10} gives 0..10, while {"min": 5} gives 5..1 and
    // fails.
    lo = Number(o, "min", 0);
    hi = Number(o, "max", 1);
    if (!(lo < hi))
        Fail(QStringLiteral("\"%1\": min must be below max").arg(QLatin1String(key)));
    // The axis stops following the data only when the key is present.
    autoFlag = false;
}

void Series(const QJsonObject& o, AutoGraph& g, ChartJsonData& data)
{
    const std::vector<double>* ys = Values(o, "y", data);
    const std::vector<double>* xs = Values(o, "x", data);
    // An explicit count wins, then the length of y, then the length of x; a series with none of
    // them fails.
    int count = -1;
    if (o.contains(QLatin1String("count")))
        count = Integer(o, "count", 0, 0, static_cast<int>(kMaxPoints));
    else if (ys)
        count = static_cast<int>(ys->size());
    else if (xs)
        count = static_cast<int>(xs->size());
    else
        Fail(QStringLiteral("a series needs \"y\", \"x\" or \"count\""));
    // The chart reads count entries of every array it is given.
    if ((ys && ys->size() < static_cast<std::size_t>(count)) ||
        (xs && xs->size() < static_cast<std::size_t>(count)))
        Fail(QStringLiteral("a series' arrays must hold at least \"count\" values"));

    g.count_ = count;
    // Points into vectors held by data, which must outlive the panel's painting.
    g.pY_ = ys ? ys->data() : nullptr;
    g.pX_ = xs ? xs->data() : nullptr;
    g.xStart_ = Number(o, "xStart", g.xStart_);
    g.xStep_ = Number(o, "xStep", g.xStep_);
    // With xStart 1, xStep 1 and count 15, xEnd is 1 + 14 * 1 = 15; a count of 0 leaves xEnd at
    // xStart.
    g.xEnd_ = g.xStart_ + (count > 0 ? count - 1 : 0) * g.xStep_;
    g.yStart_ = Number(o, "yStart", g.yStart_);
    g.yStep_ = Number(o, "yStep", g.yStep_);
    g.color_ = Colour(o, "color", g.color_);
    // Marker, line and pen fall back to fixed constants, not to the graph's current values as the
    // other keys do.
    g.markerStyle_ = Choice(o, "marker", AutoGraph::kMarkerNone,
                            {"none", "circle", "cross", "plus", "square", "arrow", "bands"});
    g.markerSize_ = Integer(o, "markerSize", g.markerSize_, 0, 100);
    g.lineType_ = Choice(o, "line", AutoGraph::kLineStraight, {"none", "straight", "smooth"});
    g.penStyle_ =
        Choice(o, "pen", gdi::PS_SOLID, {"solid", "dash", "dot", "dashdot", "dashdotdot", "null"});
    g.penWidth_ = Integer(o, "penWidth", g.penWidth_, 0, 50);
    g.segments_ = Integer(o, "segments", g.segments_, 1, 1000);

    const QJsonValue kinds = o.value(QLatin1String("kinds"));
    if (!kinds.isUndefined())
    {
        // A "kinds" array shorter than count fails; elements are copied with toInt, so a
        // non-number becomes 0.
        if (!kinds.isArray() || kinds.toArray().size() < count)
            Fail(QStringLiteral("\"kinds\" must be an array of at least \"count\" numbers"));
        std::vector<int>& k = data.kinds.emplace_back();
        for (const QJsonValue& e : kinds.toArray())
            k.push_back(e.toInt());
        g.pKinds_ = k.data();
    }
    // Bands read kinds, so count zeros are supplied when none were given.
    if (g.markerStyle_ == AutoGraph::kMarkerBands && g.pKinds_ == nullptr)
    {
        // Bands without kinds take the first colour.
        g.pKinds_ = data.kinds.emplace_back(static_cast<std::size_t>(count), 0).data();
    }
    g.UpdateAccessors();
}
} // namespace

// Returns false with error set on the first fault; panel and data may then hold values set before
// it.
bool LoadChartJson(const QByteArray& json, AutoPanel& panel, ChartJsonData& data, QString& error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull())
    {
        error = QStringLiteral("not valid JSON at offset %1: %2")
                    .arg(parseError.offset)
                    .arg(parseError.errorString());
        return false;
    }
    if (!doc.isObject())
    {
        error = QStringLiteral("the chart description must be a JSON object");
        return false;
    }
    try
    {
        const QJsonObject root = doc.object();
        // With no keys the chart is 428x151, style 8 and flags 0.
        data.width = Integer(root, "width", 428, 1, kMaxSide);
        data.height = Integer(root, "height", 151, 1, kMaxSide);
        panel.style_ = static_cast<unsigned>(Integer(root, "style", 8, 0, 15));
        panel.flags_ = static_cast<std::uint32_t>(Integer(root, "flags", 0, 0, 7));
        panel.xTitle_ = Text(root, "xTitle", "");
        panel.yTitle_ = Text(root, "yTitle", "");
        panel.titleColor_ = Colour(root, "titleColor", panel.titleColor_);
        panel.backColor_ = Colour(root, "backColor", panel.backColor_);
        panel.plotColor_ = Colour(root, "plotColor", panel.plotColor_);
        panel.axisColor_ = Colour(root, "axisColor", panel.axisColor_);
        panel.gridColor_ = Colour(root, "gridColor", panel.gridColor_);
        panel.titleFont_ = Font(root, "titleFont", panel.titleFont_);
        panel.labelFont_ = Font(root, "labelFont", panel.labelFont_);
        panel.doubleBuffer_ = Bool(root, "doubleBuffer", panel.doubleBuffer_);
        Range(root, "x", panel.autoX_, panel.manualXMin_, panel.manualXMax_);
        Range(root, "y", panel.autoY_, panel.manualYMin_, panel.manualYMax_);

        const QJsonValue seriesValue = root.value(QLatin1String("series"));
        // An absent "series" gives an empty array, so the panel gets no graphs.
        const QJsonArray series = seriesValue.toArray();
        if (!seriesValue.isUndefined() && !seriesValue.isArray())
            Fail(QStringLiteral("\"series\" must be an array"));
        if (series.size() > kMaxSeries)
            Fail(QStringLiteral("too many series"));
        qsizetype points = 0;
        // Sized before filling, so each Series call writes into its own graph by index.
        panel.graphs_.SetSize(static_cast<int>(series.size()));
        for (int i = 0; i < series.size(); ++i)
        {
            if (!series[i].isObject())
                Fail(QStringLiteral("series %1 must be an object").arg(i));
            try
            {
                Series(series[i].toObject(), panel.graphs_[i], data);
            }
            catch (const Fault& f)
            {
                // Rethrown with the series index in front, so the outer catch reports e.g. "series
                // 2: "color" must be ...".
                Fail(QStringLiteral("series %1: %2").arg(i).arg(QString::fromStdString(f.what())));
            }
            // The running total is checked after each series, so the load stops as soon as the sum
            // passes the bound.
            points += panel.graphs_[i].count_;
            if (points > kMaxPoints)
                Fail(QStringLiteral("too many points in all"));
        }
        // Partners last: the series list no longer moves.
        for (int i = 0; i < series.size(); ++i)
        {
            const QJsonObject o = series[i].toObject();
            if (!o.contains(QLatin1String("partner")))
                continue;
            int p = 0;
            try
            {
                // Any index of an existing series is accepted, the series' own included.
                p = Integer(o, "partner", 0, 0, static_cast<int>(series.size()) - 1);
            }
            catch (const Fault& f)
            {
                Fail(QStringLiteral("series %1: %2").arg(i).arg(QString::fromStdString(f.what())));
            }
            // The partner needs at least as many points: a series of 15 points with a partner of
            // 10 fails.
            if (panel.graphs_[p].count_ < panel.graphs_[i].count_)
                Fail(QStringLiteral("series %1: the partner has fewer points").arg(i));
            panel.graphs_[i].pPartner_ = &panel.graphs_[p];
        }
    }
    catch (const Fault& f)
    {
        error = QString::fromStdString(f.what());
        return false;
    }
    return true;
}
