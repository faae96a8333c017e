#pragma once

#include "chart/AutoPanel.h"

#include <QByteArray>
#include <QString>

#include <list>
#include <vector>

// The arrays a chart described in JSON draws from. The chart keeps pointers into them, so they
// stay put (a list never moves its elements) for as long as the chart paints.
struct ChartJsonData
{
    std::list<std::vector<double>> values;
    std::list<std::vector<int>> kinds;
    int width = 0;
    int height = 0;
};

// Sets up panel from a JSON chart description:
//   { "width": 428, "height": 151, "style": 8, "xTitle": "", "yTitle": "...",
//     "titleColor": "#0000ff", "backColor", "plotColor", "axisColor", "gridColor",
//     "titleFont": {"face": "", "points": 8, "height": -11, "weight": 400, "charSet": 204},
//     "labelFont": {...}, "doubleBuffer": true, "flags": 0,
//     "x": {"min": 0, "max": 10}, "y": {...}   (a manual range; absent: follow the data)
//     "series": [{ "y": [...], "x": [...], "count": 15, "xStart": 1, "xStep": 1,
//                  "yStart": 0, "yStep": 1, "color": "#0700e0", "marker": "circle",
//                  "markerSize": 4, "line": "straight", "pen": "solid", "penWidth": 0,
//                  "segments": 20, "kinds": [...], "partner": 0 }] }
// Colours are "#rrggbb" or [r, g, b]; marker, line and pen take a name or a number. Every
// array must hold at least the series' count. Returns false with a message on any fault.
bool LoadChartJson(const QByteArray& json, dorvane::chart::AutoPanel& panel, ChartJsonData& data,
                   QString& error);
