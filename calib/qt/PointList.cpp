/*
 * Sets up the point table as a read-only list without a grid, selected by whole rows, and paints
 * the highlighted row's cells from kFirstColouredColumn on. The colours are only applied when
 * ApplyCellColours runs, so a change of highlightRow_ shows after the next call.
 */
#include "calib/qt/PointList.h"

#include <QHeaderView>

namespace dorvane::calib::ui
{

PointList::PointList(QWidget* parent) : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setShowGrid(false);
}

QColor PointList::OnGetCellBkColor(int row, int column) const
{
    if (row == highlightRow_ && column >= kFirstColouredColumn)
        return HighlightColor();
    return QColor();
}

void PointList::ApplyCellColours()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* cell = item(r, c))
            {
                const QColor colour = OnGetCellBkColor(r, c);
                // An invalid colour becomes an empty brush, so a cell that was highlighted before
                // returns to the list's own background.
                cell->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
            }
}

} // namespace dorvane::calib::ui
