#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dorvane::chart
{

// Value types and constants of the drawing model, named as in GDI so that the chart code reads
// like the platform code it mirrors.
namespace gdi
{
using COLORREF = std::uint32_t;

// COLORREF layout 0x00BBGGRR.
constexpr COLORREF RGB(int r, int g, int b) noexcept
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) noexcept
{
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) noexcept
{
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) noexcept
{
    return static_cast<int>((c >> 16) & 0xFF);
}

struct POINT
{
    int x = 0;
    int y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE
{
    int cx = 0;
    int cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

// Right and bottom are exclusive, as in GDI.
struct RECT
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

inline bool IsRectEmpty(const RECT& r) noexcept
{
    return r.right <= r.left || r.bottom <= r.top;
}
inline bool PtInRect(const RECT& r, POINT p) noexcept
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
// Intersection; an empty result is all zeros, as IntersectRect gives it.
RECT IntersectRect(const RECT& a, const RECT& b) noexcept;

// Text alignment (SetTextAlign).
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_RIGHT = 2;
constexpr unsigned TA_CENTER = 6;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_BOTTOM = 8;
constexpr unsigned TA_BASELINE = 24;
constexpr unsigned TA_HORZ_MASK = 6;
constexpr unsigned TA_VERT_MASK = 24;

// Background mode (SetBkMode).
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;

// Font weights and character sets.
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr std::uint8_t ANSI_CHARSET = 0;
constexpr std::uint8_t DEFAULT_CHARSET = 1;
constexpr std::uint8_t RUSSIAN_CHARSET = 204;

// Screen resolution the point fonts are made for.
constexpr int kScreenDpi = 96;

// Font description. height < 0: character height in logical units (a point font),
// height > 0: cell height, 0: default. escapement/orientation in tenths of a degree,
// counter-clockwise (900 = text reading upwards). weight 0 means normal.
struct LOGFONT
{
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = FW_DONTCARE;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint8_t charSet = DEFAULT_CHARSET;
    std::string faceName;
    friend bool operator==(const LOGFONT&, const LOGFONT&) = default;
};

// A point font as CreatePointFont makes it for the screen: height -MulDiv(points, dpi, 72).
LOGFONT PointFont(const char* face, int tenthsOfPoint, int dpi = kScreenDpi);

struct TEXTMETRIC
{
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmAveCharWidth = 0;
};

struct PEN
{
    int style = PS_SOLID;
    int width = 0; // 0 and 1 both mean one pixel
    COLORREF color = RGB(0, 0, 0);
    friend bool operator==(const PEN&, const PEN&) = default;
};

struct BRUSH
{
    bool null = false; // the stock NULL_BRUSH: shapes are outlines only
    COLORREF color = RGB(255, 255, 255);
    friend bool operator==(const BRUSH&, const BRUSH&) = default;
};

constexpr PEN kNullPen{PS_NULL, 0, RGB(0, 0, 0)};
constexpr BRUSH kNullBrush{true, RGB(0, 0, 0)};
inline PEN SolidPen(COLORREF c) noexcept
{
    return PEN{PS_SOLID, 0, c};
}
inline BRUSH SolidBrush(COLORREF c) noexcept
{
    return BRUSH{false, c};
}
} // namespace gdi

// The drawing surface of the chart, with GDI's conventions:
// - A device has a current pen, brush, font, text colour, text alignment, background mode and
//   current position. Select* returns the previous object, so callers restore it by selecting
//   the returned value again.
// - LineTo draws from the current position to (x, y) without the end pixel, then makes (x, y)
//   the current position.
// - Rectangle and Ellipse take a bounding box whose right and bottom are exclusive; the corners
//   may come in any order (the box is normalised). The outline is drawn with the current pen
//   on the box's border pixels, the inside is filled with the current brush. With a PS_NULL
//   pen the filled area is one pixel smaller in width and height (left..right-2, top..bottom-2),
//   as GDI does.
// - TextOut places UTF-8 text at a reference point chosen by the text alignment; with a rotated
//   font (escapement 900) the alignment applies in the text's own frame, so TA_RIGHT | TA_TOP at
//   (x, y) draws text reading upwards that ends at y and whose top lies on column x.
// - Text metrics and extents are those of the currently selected font; GetTextExtent measures
//   along the baseline (cx) and the cell height (cy), whatever the escapement.
class DrawDevice
{
public:
    virtual ~DrawDevice() = default;

    virtual gdi::PEN SelectPen(const gdi::PEN& pen) = 0;
    virtual gdi::BRUSH SelectBrush(const gdi::BRUSH& brush) = 0;
    virtual gdi::LOGFONT SelectFont(const gdi::LOGFONT& font) = 0;
    virtual gdi::COLORREF SetTextColor(gdi::COLORREF color) = 0;
    virtual unsigned SetTextAlign(unsigned align) = 0;
    virtual int SetBkMode(int mode) = 0;

    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual gdi::POINT GetCurrentPosition() const = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    // Fills r (right and bottom exclusive) with a colour, whatever pen and brush are selected.
    virtual void FillSolidRect(const gdi::RECT& r, gdi::COLORREF color) = 0;

    virtual void TextOut(int x, int y, std::string_view text) = 0;
    virtual gdi::TEXTMETRIC GetTextMetrics() const = 0;
    virtual gdi::SIZE GetTextExtent(std::string_view text) const = 0;

    // An off-screen device of the given size whose pixels can be copied here with BitBlt;
    // null when the device cannot make one (the chart then draws directly).
    virtual std::unique_ptr<DrawDevice> CreateCompatible(int width, int height) const = 0;
    // Copies width x height pixels of source, from (sx, sy), to (x, y) of this device.
    virtual void BitBlt(int x, int y, int width, int height, const DrawDevice& source, int sx,
                        int sy) = 0;
};

} // namespace dorvane::chart
