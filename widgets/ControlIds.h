#pragma once

#include <QString>
#include <QWidget>

namespace dorvane::widgets
{

// Every control of our dialogs carries its numeric id as its object name, so owners and tests
// find a control by the id beside its dialog rather than by its position or text.

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kNoControlId = -1; // static texts and frames nothing refers to

inline QString ControlName(int id)
{
    return QString::number(id);
}

template <class Widget> Widget* FindControl(const QWidget* dialog, int id)
{
    return dialog->findChild<Widget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

} // namespace dorvane::widgets
