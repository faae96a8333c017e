#pragma once

#include <string>
#include <vector>

#include "chart/DrawDevice.h"

// A drawing device for tests: records every drawing call with the state it was made in and
// paints lines and shapes (one-pixel pens, GDI's end-pixel and box rules) into a pixel grid so
// tests can check exact pixels. Text is recorded, not painted. Fonts have simple metrics:
// tmHeight = |font height| (16 for height 0), ascent 4/5 of it, average width half of it.
class RecordingDevice : public dorvane::chart::DrawDevice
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
        dorvane::chart::gdi::PEN pen;
        dorvane::chart::gdi::BRUSH brush;
        dorvane::chart::gdi::LOGFONT font;
        unsigned align = 0;
        dorvane::chart::gdi::COLORREF textColor = 0;
        dorvane::chart::gdi::COLORREF fill = 0; // FillRect colour
    };

    static constexpr dorvane::chart::gdi::COLORREF kBlank =
        0xFF000000; // not a COLORREF: never painted

    explicit RecordingDevice(int width = 0, int height = 0);

    std::vector<Op> ops;
    // Off-screen devices this device made; their own ops stay with them.
    mutable int compatibleMade = 0;

    dorvane::chart::gdi::COLORREF Pixel(int x, int y) const;
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Number of pixels of that colour inside r (right and bottom exclusive).
    int CountPixels(dorvane::chart::gdi::COLORREF color, const dorvane::chart::gdi::RECT& r) const;
    // Bounding box of the pixels of that colour; empty when there are none.
    dorvane::chart::gdi::RECT BoundsOf(dorvane::chart::gdi::COLORREF color) const;
    std::vector<Op> OpsOf(Kind kind) const;

    dorvane::chart::gdi::PEN SelectPen(const dorvane::chart::gdi::PEN& pen) override;
    dorvane::chart::gdi::BRUSH SelectBrush(const dorvane::chart::gdi::BRUSH& brush) override;
    dorvane::chart::gdi::LOGFONT SelectFont(const dorvane::chart::gdi::LOGFONT& font) override;
    dorvane::chart::gdi::COLORREF SetTextColor(dorvane::chart::gdi::COLORREF color) override;
    unsigned SetTextAlign(unsigned align) override;
    int SetBkMode(int mode) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    dorvane::chart::gdi::POINT GetCurrentPosition() const override { return pos_; }
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void FillSolidRect(const dorvane::chart::gdi::RECT& r,
                       dorvane::chart::gdi::COLORREF color) override;
    void TextOut(int x, int y, std::string_view text) override;
    dorvane::chart::gdi::TEXTMETRIC GetTextMetrics() const override;
    dorvane::chart::gdi::SIZE GetTextExtent(std::string_view text) const override;
    std::unique_ptr<dorvane::chart::DrawDevice> CreateCompatible(int width,
                                                                 int height) const override;
    void BitBlt(int x, int y, int width, int height, const dorvane::chart::DrawDevice& source,
                int sx, int sy) override;

private:
    void Set(int x, int y, dorvane::chart::gdi::COLORREF c);
    void Fill(int left, int top, int right, int bottom, dorvane::chart::gdi::COLORREF c);
    Op Make(Kind kind) const;

    int width_;
    int height_;
    std::vector<dorvane::chart::gdi::COLORREF> pixels_;
    dorvane::chart::gdi::PEN pen_;
    dorvane::chart::gdi::BRUSH brush_;
    dorvane::chart::gdi::LOGFONT font_;
    dorvane::chart::gdi::COLORREF textColor_ = 0;
    unsigned align_ = 0;
    int bkMode_ = dorvane::chart::gdi::OPAQUE;
    dorvane::chart::gdi::POINT pos_;
};
