#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace dorvane::widgets
{

QMargins WindowFrame(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins measured(inner.left() - frame.left(), inner.top() - frame.top(),
                            frame.right() - inner.right(), frame.bottom() - inner.bottom());
    if (!measured.isNull())
        return measured;
    // Before the window manager framed the window: its title bar is about two lines of text.
    const int border = 4;
    return QMargins(border, 2 * QFontMetrics(QApplication::font()).height() + border, border,
                    border);
}

QSize RoomOnScreen(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return {};
    const QMargins frame = WindowFrame(window);
    const QRect available = screen->availableGeometry();
    return {available.width() - frame.left() - frame.right(),
            available.height() - frame.top() - frame.bottom()};
}

bool ShrinkToScreen(QWidget& window)
{
    if (!window.isWindow())
        return false;
    bool shrunk = false;
    // The window lays itself out again at each font (its FontChange): until it fits.
    for (;;)
    {
        const QSize room = RoomOnScreen(window);
        const QSize size = window.size();
        if (room.isEmpty() || (size.width() <= room.width() && size.height() <= room.height()))
            return shrunk;
        const double scale = std::min(static_cast<double>(room.width()) / size.width(),
                                      static_cast<double>(room.height()) / size.height());
        QFont font = window.font();
        const int pixels = QFontInfo(font).pixelSize();
        // A whole pixel less at least, so that it ends.
        const int fitted = std::max(
            kSmallestFitPixels, std::min(pixels - 1, static_cast<int>(std::floor(pixels * scale))));
        if (fitted >= pixels)
            return shrunk;
        font.setPixelSize(fitted);
        window.setFont(font);
        shrunk = true;
    }
}

} // namespace dorvane::widgets
