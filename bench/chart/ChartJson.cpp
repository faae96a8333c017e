#include "ChartJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{
constexpr int kMaxSide = 8000;
constexpr qsizetype kMaxPoints = 20'000'000;
constexpr int kMaxSeries = 1000;

struct Fault : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const QString& what)
{
    throw Fault(what.toStdString());
}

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
            const double d = a[i].toDouble(-1);
            ok = ok && a[i].isDouble() && d >= 0 && d <= 255 && d == std::floor(d);
            c[i] = static_cast<int>(d);
        }
        if (ok)
            return gdi::RGB(c[0], c[1], c[2]);
    }
    Fail(QStringLiteral("\"%1\" must be \"#rrggbb\" or [r, g, b]").arg(QLatin1String(key)));
}

// A number or one of the names, by position.
int Choice(const QJsonObject& o, const char* key, int fallback,
           std::initializer_list<const char*> names)
{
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
    gdi::LOGFONT font = fallback;
    font.faceName = Text(o, "face", font.faceName);
    if (o.contains(QLatin1String("points")))
    {
        const int tenths = static_cast<int>(std::lround(Number(o, "points", 8) * 10));
        if (tenths < 1 || tenths > 2000)
            Fail(QStringLiteral("\"points\" must lie between 0.1 and 200"));
        font.height = gdi::PointFont(font.faceName.c_str(), tenths).height;
    }
    font.height = Integer(o, "height", font.height, -500, 500);
    font.weight = Integer(o, "weight", font.weight, 0, 1000);
    font.italic = Bool(o, "italic", font.italic);
    font.charSet = static_cast<std::uint8_t>(Integer(o, "charSet", font.charSet, 0, 255));
    return font;
}

const std::vector<double>* Values(const QJsonObject& o, const char* key, ChartJsonData& data)
{
    const QJsonValue v = o.value(QLatin1String(key));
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
    lo = Number(o, "min", 0);
    hi = Number(o, "max", 1);
    if (!(lo < hi))
        Fail(QStringLiteral("\"%1\": min must be below max").arg(QLatin1String(key)));
    autoFlag = false;
}

void Series(const QJsonObject& o, CAutoGraph& g, ChartJsonData& data)
{
    const std::vector<double>* ys = Values(o, "y", data);
    const std::vector<double>* xs = Values(o, "x", data);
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

    g.m_count = count;
    g.m_pY = ys ? ys->data() : nullptr;
    g.m_pX = xs ? xs->data() : nullptr;
    g.m_xStart = Number(o, "xStart", g.m_xStart);
    g.m_xStep = Number(o, "xStep", g.m_xStep);
    g.m_xEnd = g.m_xStart + (count > 0 ? count - 1 : 0) * g.m_xStep;
    g.m_yStart = Number(o, "yStart", g.m_yStart);
    g.m_yStep = Number(o, "yStep", g.m_yStep);
    g.m_color = Colour(o, "color", g.m_color);
    g.m_markerStyle = Choice(o, "marker", CAutoGraph::kMarkerNone,
                             {"none", "circle", "cross", "plus", "square", "arrow", "bands"});
    g.m_markerSize = Integer(o, "markerSize", g.m_markerSize, 0, 100);
    g.m_lineType = Choice(o, "line", CAutoGraph::kLineStraight, {"none", "straight", "smooth"});
    g.m_penStyle =
        Choice(o, "pen", gdi::PS_SOLID, {"solid", "dash", "dot", "dashdot", "dashdotdot", "null"});
    g.m_penWidth = Integer(o, "penWidth", g.m_penWidth, 0, 50);
    g.m_segments = Integer(o, "segments", g.m_segments, 1, 1000);

    const QJsonValue kinds = o.value(QLatin1String("kinds"));
    if (!kinds.isUndefined())
    {
        if (!kinds.isArray() || kinds.toArray().size() < count)
            Fail(QStringLiteral("\"kinds\" must be an array of at least \"count\" numbers"));
        std::vector<int>& k = data.kinds.emplace_back();
        for (const QJsonValue& e : kinds.toArray())
            k.push_back(e.toInt());
        g.m_pKinds = k.data();
    }
    if (g.m_markerStyle == CAutoGraph::kMarkerBands && g.m_pKinds == nullptr)
    {
        // Bands without kinds take the first colour.
        g.m_pKinds = data.kinds.emplace_back(static_cast<std::size_t>(count), 0).data();
    }
    g.UpdateAccessors();
}
} // namespace

bool LoadChartJson(const QByteArray& json, CAutoPanel& panel, ChartJsonData& data, QString& error)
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
        data.width = Integer(root, "width", 428, 1, kMaxSide);
        data.height = Integer(root, "height", 151, 1, kMaxSide);
        panel.m_style = static_cast<unsigned>(Integer(root, "style", 8, 0, 15));
        panel.m_flags = static_cast<std::uint32_t>(Integer(root, "flags", 0, 0, 7));
        panel.m_xTitle = Text(root, "xTitle", "");
        panel.m_yTitle = Text(root, "yTitle", "");
        panel.m_titleColor = Colour(root, "titleColor", panel.m_titleColor);
        panel.m_backColor = Colour(root, "backColor", panel.m_backColor);
        panel.m_plotColor = Colour(root, "plotColor", panel.m_plotColor);
        panel.m_axisColor = Colour(root, "axisColor", panel.m_axisColor);
        panel.m_gridColor = Colour(root, "gridColor", panel.m_gridColor);
        panel.m_titleFont = Font(root, "titleFont", panel.m_titleFont);
        panel.m_labelFont = Font(root, "labelFont", panel.m_labelFont);
        panel.m_doubleBuffer = Bool(root, "doubleBuffer", panel.m_doubleBuffer);
        Range(root, "x", panel.m_autoX, panel.m_manualXMin, panel.m_manualXMax);
        Range(root, "y", panel.m_autoY, panel.m_manualYMin, panel.m_manualYMax);

        const QJsonValue seriesValue = root.value(QLatin1String("series"));
        const QJsonArray series = seriesValue.toArray();
        if (!seriesValue.isUndefined() && !seriesValue.isArray())
            Fail(QStringLiteral("\"series\" must be an array"));
        if (series.size() > kMaxSeries)
            Fail(QStringLiteral("too many series"));
        qsizetype points = 0;
        panel.m_graphs.SetSize(static_cast<int>(series.size()));
        for (int i = 0; i < series.size(); ++i)
        {
            if (!series[i].isObject())
                Fail(QStringLiteral("series %1 must be an object").arg(i));
            try
            {
                Series(series[i].toObject(), panel.m_graphs[i], data);
            }
            catch (const Fault& f)
            {
                Fail(QStringLiteral("series %1: %2").arg(i).arg(QString::fromStdString(f.what())));
            }
            points += panel.m_graphs[i].m_count;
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
                p = Integer(o, "partner", 0, 0, static_cast<int>(series.size()) - 1);
            }
            catch (const Fault& f)
            {
                Fail(QStringLiteral("series %1: %2").arg(i).arg(QString::fromStdString(f.what())));
            }
            if (panel.m_graphs[p].m_count < panel.m_graphs[i].m_count)
                Fail(QStringLiteral("series %1: the partner has fewer points").arg(i));
            panel.m_graphs[i].m_pPartner = &panel.m_graphs[p];
        }
    }
    catch (const Fault& f)
    {
        error = QString::fromStdString(f.what());
        return false;
    }
    return true;
}
