#pragma once

#include <string>
#include <vector>

#include "chart/DrawDevice.h"

// A drawing device for tests: records every drawing call with the state it was made in and
// paints lines and shapes (one-pixel pens, GDI's end-pixel and box rules) into a pixel grid so
// tests can check exact pixels. Text is recorded, not painted. Fonts have simple metrics:
// tmHeight = |font height| (16 for height 0), ascent 4/5 of it, average width half of it.
class RecordingDevice : public DrawDevice
{
public:
    enum class Kind
    {
        MoveTo,
        LineTo,
        Rectangle,
        Ellipse,
        FillRect,
        Text,
        BitBlt
    };
    struct Op
    {
        Kind kind;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // LineTo: from (x1, y1) to (x2, y2)
        std::string text;
        gdi::PEN pen;
        gdi::BRUSH brush;
        gdi::LOGFONT font;
        unsigned align = 0;
        gdi::COLORREF textColor = 0;
        gdi::COLORREF fill = 0; // FillRect colour
    };

    static constexpr gdi::COLORREF kBlank = 0xFF000000; // not a COLORREF: never painted

    explicit RecordingDevice(int width = 0, int height = 0);

    std::vector<Op> ops;
    // Off-screen devices this device made; their own ops stay with them.
    mutable int compatibleMade = 0;

    gdi::COLORREF Pixel(int x, int y) const;
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Number of pixels of that colour inside r (right and bottom exclusive).
    int CountPixels(gdi::COLORREF color, const gdi::RECT& r) const;
    // Bounding box of the pixels of that colour; empty when there are none.
    gdi::RECT BoundsOf(gdi::COLORREF color) const;
    std::vector<Op> OpsOf(Kind kind) const;

    gdi::PEN SelectPen(const gdi::PEN& pen) override;
    gdi::BRUSH SelectBrush(const gdi::BRUSH& brush) override;
    gdi::LOGFONT SelectFont(const gdi::LOGFONT& font) override;
    gdi::COLORREF SetTextColor(gdi::COLORREF color) override;
    unsigned SetTextAlign(unsigned align) override;
    int SetBkMode(int mode) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    gdi::POINT GetCurrentPosition() const override { return pos_; }
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void FillSolidRect(const gdi::RECT& r, gdi::COLORREF color) override;
    void TextOut(int x, int y, std::string_view text) override;
    gdi::TEXTMETRIC GetTextMetrics() const override;
    gdi::SIZE GetTextExtent(std::string_view text) const override;
    std::unique_ptr<DrawDevice> CreateCompatible(int width, int height) const override;
    void BitBlt(int x, int y, int width, int height, const DrawDevice& source, int sx,
                int sy) override;

private:
    void Set(int x, int y, gdi::COLORREF c);
    void Fill(int left, int top, int right, int bottom, gdi::COLORREF c);
    Op Make(Kind kind) const;

    int width_;
    int height_;
    std::vector<gdi::COLORREF> pixels_;
    gdi::PEN pen_;
    gdi::BRUSH brush_;
    gdi::LOGFONT font_;
    gdi::COLORREF textColor_ = 0;
    unsigned align_ = 0;
    int bkMode_ = gdi::OPAQUE;
    gdi::POINT pos_;
};
