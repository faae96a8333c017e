// dorvane-chart-render: draws a chart described in a JSON file into a PNG, with the drawing
// code of the chart window.
//   dorvane-chart-render chart.json picture.png

#include "ChartJson.h"
#include "chart/painter/QtDrawDevice.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

using namespace dorvane::chart;
using namespace dorvane::chart::painter;

// Exits with 2 on wrong arguments, with 1 if the file can't be read or loaded or the picture can't
// be written, and with 0 once the PNG is saved.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s CHART.json PICTURE.png\n", argc > 0 ? argv[0] : "render");
        return 2;
    }
    // A command-line renderer needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
    {
        std::fprintf(stderr, "%s: cannot read: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    // Checked from the file size before anything is read, so an oversized file is never loaded.
    constexpr qint64 kMaxJson = 128LL * 1024 * 1024;
    if (in.size() > kMaxJson)
    {
        std::fprintf(stderr, "%s: file too large\n", argv[1]);
        return 1;
    }
    const QByteArray json = in.readAll();

    AutoPanel panel;
    ChartJsonData data;
    QString error;
    if (!LoadChartJson(json, panel, data, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(error));
        return 1;
    }

    // Sized from the loaded description; the white fill shows wherever the panel draws nothing.
    QImage picture(data.width, data.height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // Scoped so that the drawing device is destroyed before the picture is saved.
        QtDrawDevice dc(picture);
        panel.Draw(dc, gdi::RECT{0, 0, data.width, data.height});
    }
    if (!picture.save(QString::fromLocal8Bit(argv[2]), "PNG"))
    {
        std::fprintf(stderr, "%s: cannot write the picture\n", argv[2]);
        return 1;
    }
    return 0;
}
