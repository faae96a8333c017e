#pragma once

#include <QFont>
#include <QRect>

namespace dorvane::widgets
{

// Dialog units as the window system defines them: a horizontal unit is a quarter of the dialog
// font's average character width, a vertical unit an eighth of its character height. Layouts
// given in these units grow and shrink with the font the desktop gives the dialog.
class DialogUnits
{
public:
    // Base units in pixels: the average character width (over A-Z and a-z, rounded as the
    // window system does) and the character height.
    DialogUnits(double baseX, double baseY) : baseX_(baseX), baseY_(baseY) {}
    static DialogUnits FromFont(const QFont& font);

    double BaseX() const { return baseX_; }
    double BaseY() const { return baseY_; }

    int X(int units) const;
    int Y(int units) const;
    // Both edges are converted, so rectangles that touch in dialog units touch in pixels.
    QRect Rect(int x, int y, int width, int height) const;

private:
    double baseX_;
    double baseY_;
};

} // namespace dorvane::widgets
