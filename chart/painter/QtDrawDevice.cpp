#include "chart/painter/QtDrawDevice.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dorvane::chart::painter
{

// A font made from its description, with its metrics and the widths of texts measured in it.
// Making a font and measuring text are the costly parts of a paint, and a chart asks for the same
// few fonts and labels in every paint.
struct QtFontEntry
{
    QtFontEntry(const chart::gdi::LOGFONT& k, const QFont& f) : key(k), font(f), metrics(f) {}
    chart::gdi::LOGFONT key;
    QFont font;
    QFontMetrics metrics;
    std::unordered_map<std::string, int> widths;
};

namespace
{
// Pixel runs (on, off, on, ...) of the styled one-pixel pens, as the screen driver draws them.
constexpr std::array<int, 2> kDash{18, 6};
constexpr std::array<int, 2> kDot{3, 3};
constexpr std::array<int, 4> kDashDot{9, 6, 3, 6};
constexpr std::array<int, 6> kDashDotDot{9, 3, 3, 3, 3, 3};

std::span<const int> DashRuns(int style)
{
    switch (style)
    {
    case chart::gdi::PS_DASH:
        return kDash;
    case chart::gdi::PS_DOT:
        return kDot;
    case chart::gdi::PS_DASHDOT:
        return kDashDot;
    case chart::gdi::PS_DASHDOTDOT:
        return kDashDotDot;
    default:
        return {};
    }
}

int PatternLength(std::span<const int> runs)
{
    int n = 0;
    for (int r : runs)
        n += r;
    return n;
}

// Whether the pixel at this phase of the pattern is drawn.
bool DashOn(std::span<const int> runs, int phase)
{
    bool on = true;
    for (int r : runs)
    {
        if (phase < r)
            return on;
        phase -= r;
        on = !on;
    }
    return on;
}

// The fonts made so far on this thread, the newest last.
thread_local std::deque<std::shared_ptr<QtFontEntry>> t_fonts;

// Fonts must go before the application does.
void DropFonts()
{
    t_fonts.clear();
}

std::shared_ptr<QtFontEntry> FontFor(const chart::gdi::LOGFONT& font)
{
    constexpr std::size_t kKeep = 16;
    chart::gdi::LOGFONT key = font;
    key.escapement = key.orientation = 0; // turning the text does not change the font
    for (const auto& e : t_fonts)
        if (e->key == key)
            return e;
    static const bool registered = []
    {
        qAddPostRoutine(DropFonts);
        return true;
    }();
    (void)registered;
    auto entry = std::make_shared<QtFontEntry>(key, QtDrawDevice::MakeFont(key));
    t_fonts.push_back(entry);
    if (t_fonts.size() > kKeep)
        t_fonts.pop_front();
    return entry;
}

// The pixels of an ellipse outline in a box of w x h pixels, as the raster engine draws it with
// a one-pixel pen; the same at every whole-pixel position, so markers reuse it.
const std::vector<QPoint>& EllipseOutline(int w, int h)
{
    thread_local std::unordered_map<int, std::vector<QPoint>> shapes;
    std::vector<QPoint>& pts = shapes[w * 1024 + h];
    if (pts.empty())
    {
        QImage mask(w, h, QImage::Format_RGB32);
        mask.fill(Qt::white);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRect(0, 0, w - 1, h - 1));
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (mask.pixel(x, y) != 0xFFFFFFFFu)
                    pts.emplace_back(x, y);
    }
    return pts;
}
constexpr int kCachedEllipse = 64;

// Widths 0 and 1 are the one-pixel pen; wider pens are always solid, as GDI's CreatePen makes
// them.
bool IsThin(const chart::gdi::PEN& pen)
{
    return pen.width <= 1;
}

QRect NormalisedBox(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // QRect's right and bottom are inclusive.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}
} // namespace

QtDrawDevice::QtDrawDevice(QImage& target) : image_(&target)
{
    Begin();
}

QtDrawDevice::QtDrawDevice(int width, int height)
    : own_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32), image_(&own_)
{
    own_.fill(Qt::white);
    Begin();
}

QtDrawDevice::~QtDrawDevice()
{
    if (painter_.isActive())
        painter_.end();
}

void QtDrawDevice::Begin()
{
    if (image_->isNull())
        return;
    // Thin lines and marker outlines write 32-bit pixels straight into the image.
    const QImage::Format f = image_->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
        f != QImage::Format_ARGB32_Premultiplied)
        *image_ = image_->convertToFormat(QImage::Format_RGB32);
    // The painter detaches the image; the pixel pointer must be taken after that so that the
    // direct writes of thin lines land in the same buffer the painter draws on.
    painter_.begin(image_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    bits_ = image_->bits();
    bytesPerLine_ = image_->bytesPerLine();
    width_ = image_->width();
    height_ = image_->height();
    fontEntry_ = FontFor(font_);
    painter_.setFont(fontEntry_->font);
}

QColor QtDrawDevice::ToQColor(chart::gdi::COLORREF color)
{
    return QColor(chart::gdi::GetRValue(color), chart::gdi::GetGValue(color),
                  chart::gdi::GetBValue(color));
}

QFont QtDrawDevice::MakeFont(const chart::gdi::LOGFONT& font)
{
    QFont f;
    if (font.faceName.empty())
    {
        f.setFamily(QStringLiteral("Sans Serif"));
        f.setStyleHint(QFont::SansSerif);
    }
    else
    {
        const QString face = QString::fromStdString(font.faceName);
        f.setFamily(face);
        if (face.contains(QStringLiteral("Times"), Qt::CaseInsensitive) ||
            face.contains(QStringLiteral("Serif"), Qt::CaseInsensitive))
            f.setStyleHint(QFont::Serif);
        else if (face.contains(QStringLiteral("Courier"), Qt::CaseInsensitive) ||
                 face.contains(QStringLiteral("Mono"), Qt::CaseInsensitive))
            f.setStyleHint(QFont::Monospace);
        else
            f.setStyleHint(QFont::SansSerif);
    }
    if (font.height < 0)
    {
        f.setPixelSize(-font.height);
    }
    else if (font.height > 0)
    {
        // Cell height: scale the em size so that ascent + descent comes to the asked height.
        f.setPixelSize(font.height);
        const double cell = QFontMetricsF(f).height();
        if (cell > 0)
            f.setPixelSize(
                std::max(1, static_cast<int>(std::lround(font.height * font.height / cell))));
    }
    else
    {
        f.setPixelSize(13); // the system's default text size on a 96 dpi screen
    }
    if (font.weight > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    else
        f.setWeight(QFont::Normal);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

chart::gdi::PEN QtDrawDevice::SelectPen(const chart::gdi::PEN& pen)
{
    penRgb_ = ToQColor(pen.color).rgb();
    return std::exchange(pen_, pen);
}

chart::gdi::BRUSH QtDrawDevice::SelectBrush(const chart::gdi::BRUSH& brush)
{
    return std::exchange(brush_, brush);
}

chart::gdi::LOGFONT QtDrawDevice::SelectFont(const chart::gdi::LOGFONT& font)
{
    std::shared_ptr<QtFontEntry> entry = FontFor(font);
    if (entry != fontEntry_)
    {
        fontEntry_ = std::move(entry);
        if (Active())
            painter_.setFont(fontEntry_->font);
    }
    return std::exchange(font_, font);
}

chart::gdi::COLORREF QtDrawDevice::SetTextColor(chart::gdi::COLORREF color)
{
    return std::exchange(textColor_, color);
}

unsigned QtDrawDevice::SetTextAlign(unsigned align)
{
    return std::exchange(textAlign_, align);
}

int QtDrawDevice::SetBkMode(int mode)
{
    return std::exchange(bkMode_, mode);
}

void QtDrawDevice::MoveTo(int x, int y)
{
    pos_ = {x, y};
    dashPhase_ = 0;
}

void QtDrawDevice::LineTo(int x, int y)
{
    if (Active() && pen_.style != chart::gdi::PS_NULL)
    {
        if (IsThin(pen_))
        {
            ThinLine(pos_.x, pos_.y, x, y);
        }
        else
        {
            painter_.setPen(QtPen());
            painter_.drawLine(pos_.x, pos_.y, x, y);
        }
    }
    pos_ = {x, y};
}

void QtDrawDevice::PutPixel(int x, int y, QRgb rgb)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    reinterpret_cast<QRgb*>(bits_ + y * bytesPerLine_)[x] = rgb;
}

// Bresenham from (x0, y0) towards (x1, y1), leaving out the end pixel. Only the steps whose
// major coordinate lies on the image are walked, so a long line costs no more than the image.
void QtDrawDevice::ThinLine(int x0, int y0, int x1, int y1)
{
    const QRgb rgb = penRgb_;
    const std::span<const int> runs = DashRuns(pen_.style);
    const int period = PatternLength(runs);

    const bool xMajor =
        std::abs(static_cast<long long>(x1) - x0) >= std::abs(static_cast<long long>(y1) - y0);
    // Work in (major, minor) coordinates.
    const long long m0 = xMajor ? x0 : y0, m1 = xMajor ? x1 : y1;
    const long long n0 = xMajor ? y0 : x0, n1 = xMajor ? y1 : x1;
    const long long dm = std::abs(m1 - m0), dn = std::abs(n1 - n0);
    const int sm = m0 < m1 ? 1 : -1, sn = n0 < n1 ? 1 : -1;
    const long long size = xMajor ? width_ : height_;
    const long long minorSize = xMajor ? height_ : width_;
    const long long steps = dm;
    if (steps == 0)
        return;

    // Steps k = 0 .. steps - 1 whose major coordinate m0 + sm * k lies in [0, size).
    long long kFirst = 0, kLast = steps - 1;
    if (sm > 0)
    {
        kFirst = std::max(kFirst, -m0);
        kLast = std::min(kLast, size - 1 - m0);
    }
    else
    {
        kFirst = std::max(kFirst, m0 - (size - 1));
        kLast = std::min(kLast, m0);
    }
    if (kFirst > kLast)
    {
        if (period != 0)
            dashPhase_ = static_cast<int>((dashPhase_ + steps) % period);
        return;
    }

    // State after kFirst steps: the minor coordinate has moved c times, c the number of times
    // the error term dm / 2 - k * dn went below zero.
    // (A 128-bit product: both factors may come near 2^32.)
    const __int128 e0 = dm / 2;
    const __int128 walked = static_cast<__int128>(kFirst) * dn;
    const __int128 c = walked > e0 ? (walked - e0 + dm - 1) / dm : 0;
    long long err = static_cast<long long>(e0 - walked + c * dm);
    long long m = m0 + sm * kFirst;
    long long n = n0 + sn * static_cast<long long>(c);
    int phase = period != 0 ? static_cast<int>((dashPhase_ + kFirst) % period) : 0;
    for (long long k = kFirst; k <= kLast; ++k)
    {
        if (period == 0 || DashOn(runs, phase))
        {
            if (n >= 0 && n < minorSize)
                PutPixel(static_cast<int>(xMajor ? m : n), static_cast<int>(xMajor ? n : m), rgb);
        }
        if (period != 0)
            phase = (phase + 1) % period;
        m += sm;
        err -= dn;
        if (err < 0)
        {
            n += sn;
            err += dm;
        }
    }
    if (period != 0)
        dashPhase_ = static_cast<int>((dashPhase_ + steps) % period);
}

QPen QtDrawDevice::QtPen() const
{
    if (pen_.style == chart::gdi::PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(ToQColor(pen_.color));
    if (IsThin(pen_))
    {
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        const std::span<const int> runs = DashRuns(pen_.style);
        if (!runs.empty())
        {
            QList<qreal> pattern;
            for (int r : runs)
                pattern.append(r);
            pen.setDashPattern(pattern);
        }
    }
    else
    {
        pen.setWidth(pen_.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

void QtDrawDevice::Rectangle(int left, int top, int right, int bottom)
{
    if (!Active())
        return;
    const QRect box = NormalisedBox(left, top, right, bottom);
    if (box.isEmpty())
        return;
    if (pen_.style == chart::gdi::PS_NULL)
    {
        if (!brush_.null)
            painter_.fillRect(box.adjusted(0, 0, -1, -1), ToQColor(brush_.color));
        return;
    }
    if (!brush_.null)
        painter_.fillRect(box, ToQColor(brush_.color));
    if (IsThin(pen_) && pen_.style == chart::gdi::PS_SOLID)
    {
        // The outline on the box's border pixels, each once.
        const QRgb rgb = penRgb_;
        for (int x = box.left(); x <= box.right(); ++x)
        {
            PutPixel(x, box.top(), rgb);
            if (box.bottom() != box.top())
                PutPixel(x, box.bottom(), rgb);
        }
        for (int y = box.top() + 1; y < box.bottom(); ++y)
        {
            PutPixel(box.left(), y, rgb);
            if (box.right() != box.left())
                PutPixel(box.right(), y, rgb);
        }
        return;
    }
    painter_.setPen(QtPen());
    painter_.setBrush(Qt::NoBrush);
    // A QRect outline with a one-pixel pen covers width + 1 columns.
    painter_.drawRect(box.adjusted(0, 0, -1, -1));
}

void QtDrawDevice::Ellipse(int left, int top, int right, int bottom)
{
    if (!Active())
        return;
    const QRect box = NormalisedBox(left, top, right, bottom);
    if (box.isEmpty())
        return;
    const QBrush brush = brush_.null ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush_.color));
    if (pen_.style == chart::gdi::PS_NULL)
    {
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(brush);
        painter_.drawEllipse(box.adjusted(0, 0, -1, -1));
        return;
    }
    if (brush_.null && IsThin(pen_) && pen_.style == chart::gdi::PS_SOLID &&
        box.width() <= kCachedEllipse && box.height() <= kCachedEllipse)
    {
        // Markers: many small equal outlines.
        for (const QPoint& p : EllipseOutline(box.width(), box.height()))
            PutPixel(box.left() + p.x(), box.top() + p.y(), penRgb_);
        return;
    }
    painter_.setPen(QtPen());
    painter_.setBrush(brush);
    // With a one-pixel pen the QRect outline spans width + 1 pixels: right - left in all.
    painter_.drawEllipse(box.adjusted(0, 0, -1, -1));
}

void QtDrawDevice::FillSolidRect(const chart::gdi::RECT& r, chart::gdi::COLORREF color)
{
    if (!Active() || r.right <= r.left || r.bottom <= r.top)
        return;
    painter_.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), ToQColor(color));
}

const QFontMetrics& QtDrawDevice::Metrics() const
{
    if (!fontEntry_)
        const_cast<QtDrawDevice*>(this)->fontEntry_ = FontFor(font_);
    return fontEntry_->metrics;
}

int QtDrawDevice::TextWidth(std::string_view text) const
{
    const QFontMetrics& fm = Metrics();
    auto& widths = fontEntry_->widths;
    const std::string key(text);
    if (auto it = widths.find(key); it != widths.end())
        return it->second;
    if (widths.size() > 4096)
        widths.clear(); // labels change with the data; keep the table small
    const int w = fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
    widths.emplace(key, w);
    return w;
}

void QtDrawDevice::TextOut(int x, int y, std::string_view text)
{
    if (!Active() || text.empty())
        return;
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics& fm = Metrics();
    const int width = TextWidth(text);

    // Reference point to the left end of the baseline, in the text's own frame.
    int bx = 0;
    switch (textAlign_ & chart::gdi::TA_HORZ_MASK)
    {
    case chart::gdi::TA_RIGHT:
        bx = -width;
        break;
    case chart::gdi::TA_CENTER:
        bx = -width / 2;
        break;
    default:
        break;
    }
    int by = 0;
    switch (textAlign_ & chart::gdi::TA_VERT_MASK)
    {
    case chart::gdi::TA_BOTTOM:
        by = -fm.descent();
        break;
    case chart::gdi::TA_BASELINE:
        break;
    default:
        by = fm.ascent();
        break;
    }

    painter_.save();
    painter_.translate(x, y);
    if (font_.escapement != 0)
        painter_.rotate(-font_.escapement / 10.0); // counter-clockwise on screen
    if (bkMode_ == chart::gdi::OPAQUE)
        painter_.fillRect(QRect(bx, by - fm.ascent(), width, fm.height()), Qt::white);
    painter_.setPen(ToQColor(textColor_));
    painter_.drawText(QPoint(bx, by), s);
    painter_.restore();
}

chart::gdi::TEXTMETRIC QtDrawDevice::GetTextMetrics() const
{
    const QFontMetrics& fm = Metrics();
    chart::gdi::TEXTMETRIC tm;
    tm.tmHeight = fm.height();
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmAveCharWidth = fm.averageCharWidth();
    return tm;
}

chart::gdi::SIZE QtDrawDevice::GetTextExtent(std::string_view text) const
{
    return chart::gdi::SIZE{TextWidth(text), Metrics().height()};
}

std::unique_ptr<chart::DrawDevice> QtDrawDevice::CreateCompatible(int width, int height) const
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto device = std::make_unique<QtDrawDevice>(width, height);
    if (!device->Active())
        return nullptr;
    return device;
}

void QtDrawDevice::BitBlt(int x, int y, int width, int height, const chart::DrawDevice& source,
                          int sx, int sy)
{
    const auto* src = dynamic_cast<const QtDrawDevice*>(&source);
    if (!Active() || src == nullptr || width <= 0 || height <= 0)
        return;
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QPoint(x, y), src->Image(), QRect(sx, sy, width, height));
    painter_.restore();
}

} // namespace dorvane::chart::painter
