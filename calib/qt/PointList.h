#pragma once

#include <QColor>
#include <QTableWidget>

namespace dorvane::calib::ui
{

// The point list: a report-style list with full-row, multiple selection whose highlighted row
// shows its last two cells (calculated weight and discrepancy) in a warning colour.
class PointList : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int kFirstColouredColumn = 4;
    static QColor HighlightColor() { return QColor(219, 162, 168); }

    explicit PointList(QWidget* parent = nullptr);

    // Row whose columns 4 and 5 are coloured; -1: none.
    int highlightRow_ = -1;

    // The background of one cell: the highlight for columns 4 and 5 of the highlighted row,
    // else the list's own (an invalid colour: the list paints its own background).
    QColor OnGetCellBkColor(int row, int column) const;
    // Gives every cell the background OnGetCellBkColor names.
    void ApplyCellColours();
};

} // namespace dorvane::calib::ui
