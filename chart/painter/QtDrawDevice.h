#pragma once

#include "chart/DrawDevice.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <memory>

namespace dorvane::chart::painter
{

// The chart's drawing device on Qt: a QPainter (antialiasing off) on a QImage, keeping GDI's
// conventions as DrawDevice declares them. Thin lines are rasterised here so that the end pixel
// is left out whatever the direction of the line (QPainter's flat cap leaves out the pixel with
// the larger coordinate instead).
struct QtFontEntry;

class QtDrawDevice final : public chart::DrawDevice
{
public:
    // Draws on an image that belongs to the caller and must outlive the device; an image that
    // is not 32 bits a pixel is converted to Format_RGB32 first.
    explicit QtDrawDevice(QImage& target);
    // Draws on an image of its own (the off-screen device), filled white.
    QtDrawDevice(int width, int height);
    ~QtDrawDevice() override;

    QtDrawDevice(const QtDrawDevice&) = delete;
    QtDrawDevice& operator=(const QtDrawDevice&) = delete;

    const QImage& Image() const { return *image_; }

    chart::gdi::PEN SelectPen(const chart::gdi::PEN& pen) override;
    chart::gdi::BRUSH SelectBrush(const chart::gdi::BRUSH& brush) override;
    chart::gdi::LOGFONT SelectFont(const chart::gdi::LOGFONT& font) override;
    chart::gdi::COLORREF SetTextColor(chart::gdi::COLORREF color) override;
    unsigned SetTextAlign(unsigned align) override;
    int SetBkMode(int mode) override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    chart::gdi::POINT GetCurrentPosition() const override { return pos_; }
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void FillSolidRect(const chart::gdi::RECT& r, chart::gdi::COLORREF color) override;

    void TextOut(int x, int y, std::string_view text) override;
    chart::gdi::TEXTMETRIC GetTextMetrics() const override;
    chart::gdi::SIZE GetTextExtent(std::string_view text) const override;

    std::unique_ptr<chart::DrawDevice> CreateCompatible(int width, int height) const override;
    void BitBlt(int x, int y, int width, int height, const chart::DrawDevice& source, int sx,
                int sy) override;

    // A QFont for a GDI font description: an empty face gives the default sans font, a negative
    // height is the character (em) height in pixels, a positive one the cell height.
    static QFont MakeFont(const chart::gdi::LOGFONT& font);
    static QColor ToQColor(chart::gdi::COLORREF color);

private:
    void Begin();
    bool Active() const { return painter_.isActive(); }
    void ThinLine(int x0, int y0, int x1, int y1);
    void PutPixel(int x, int y, QRgb rgb);
    QPen QtPen() const;
    const QFontMetrics& Metrics() const;
    int TextWidth(std::string_view text) const;

    QImage own_;
    QImage* image_;
    QPainter painter_;
    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    int width_ = 0;
    int height_ = 0;

    chart::gdi::PEN pen_{};
    QRgb penRgb_ = 0xFF000000u;
    chart::gdi::BRUSH brush_{};
    chart::gdi::LOGFONT font_{};
    // The selected font, made once per description and shared by all devices of a thread.
    std::shared_ptr<QtFontEntry> fontEntry_;
    chart::gdi::COLORREF textColor_ = chart::gdi::RGB(0, 0, 0);
    unsigned textAlign_ = chart::gdi::TA_LEFT | chart::gdi::TA_TOP;
    int bkMode_ = chart::gdi::OPAQUE;
    chart::gdi::POINT pos_{};
    // Position in the dash pattern of a styled thin pen; consecutive LineTo calls continue it.
    int dashPhase_ = 0;
};

} // namespace dorvane::chart::painter
