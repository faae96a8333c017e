#pragma once

#include <QMargins>
#include <QSize>

class QWidget;

namespace dorvane::widgets
{

// The smallest font, in pixels, a window is shrunk to so that it fits its screen: below it the
// texts are no longer read comfortably, and the window stays larger than the screen.
inline constexpr int kSmallestFitPixels = 9;

// The frame the window system puts around a window: measured once the window is shown and
// framed, estimated before (a title bar of two lines of the application's font).
QMargins WindowFrame(const QWidget& window);

// The size a window may take inside its frame on the screen it opens on (the screen's
// available area, without panels).
QSize RoomOnScreen(const QWidget& window);

// For a window of fixed size, after it was laid out: when it is larger than RoomOnScreen, its
// font is made smaller in the proportion it overflows, a pixel at a time at least, down to
// kSmallestFitPixels; the window must lay itself out again on its FontChange. Call it last in
// the layout. Nothing happens for a widget that is not a window. True when the font changed.
bool ShrinkToScreen(QWidget& window);

} // namespace dorvane::widgets
