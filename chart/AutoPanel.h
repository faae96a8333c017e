#pragma once

#include <string>

#include "chart/AutoAxis.h"

namespace dorvane::chart
{

// The whole control: background, titles and the layout that sizes the plot to its labels.
class AutoPanel : public AutoAxis
{
public:
    gdi::COLORREF titleColor_ = gdi::RGB(0, 0, 255);
    gdi::COLORREF backColor_ = gdi::RGB(255, 255, 255);
    gdi::COLORREF presetBack_[3] = {gdi::RGB(255, 255, 255), gdi::RGB(254, 252, 230),
                                    gdi::RGB(255, 220, 220)};
    int titleGap_ = 2;
    int edgeGap_ = 1;
    bool doubleBuffer_ = true;
    std::string xTitle_; // UTF-8, under the x axis, right-aligned
    std::string yTitle_; // UTF-8, beside the y axis, reading upwards
    gdi::LOGFONT titleFont_ = gdi::PointFont("Times New Roman", 100);

    struct TitleSizes
    {
        int yThickness = 0; // height of the rotated y title, 0 when there is none
        int xHeight = 0;    // height of the x title, 0 when there is none
    };
    TitleSizes DrawTitles(DrawDevice& dc, const gdi::RECT& r);

    // Draws the whole control into client rectangle c of dc.
    void Draw(DrawDevice& dc, const gdi::RECT& c);
};

} // namespace dorvane::chart
