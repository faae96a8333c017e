/*
 * Builds the dialog's controls from its template through TemplateLayout, connects the OK and
 * Cancel ids, and fixes the dialog's size from the fitted units. Each layout change, a font change
 * included, lays out every control again and, once the dialog is shown, checks the screen fit
 * again. UpdateData runs DoDataExchange, which subclasses override, with a DataExchange of the
 * chosen direction.
 */
#include "widgets/TemplateDialog.h"

#include "widgets/ControlIds.h"
#include "widgets/DataExchange.h"
#include "widgets/ScreenFit.h"

#include <QEvent>
#include <QPushButton>

namespace dorvane::widgets
{

TemplateDialog::TemplateDialog(TranslateText translate, const char* caption, int widthUnits,
                               int heightUnits, std::span<const DialogItem> items, QWidget* parent)
    : QDialog(parent), widthUnits_(widthUnits), heightUnits_(heightUnits), layout_(*this, translate)
{
    if (*caption != '\0')
        setWindowTitle(layout_.Translated(caption));
    for (const DialogItem& item : items)
        CreateControl(item);
    LayOutControls();
}

QWidget* TemplateDialog::AddItem(const DialogItem& item)
{
    QWidget* widget = CreateControl(item);
    LayOutControls();
    return widget;
}

QWidget* TemplateDialog::CreateControl(const DialogItem& item)
{
    QWidget* widget = layout_.Create(item);
    if (auto* button = qobject_cast<QPushButton*>(widget))
    {
        // Without autoDefault a button does not become the default just by taking the focus, so
        // Enter presses only a DefaultButton.
        button->setAutoDefault(false);
        if (item.id == kIdOk)
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
        else if (item.id == kIdCancel)
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }
    return widget;
}

void TemplateDialog::LayOutControls()
{
    layout_.Place();
    setFixedSize(layout_.Width(widthUnits_), layout_.Units().Y(heightUnits_));
    // Only a visible dialog is fitted here; a hidden one is fitted in showEvent.
    if (isVisible())
        ShrinkToScreen(*this);
}

void TemplateDialog::showEvent(QShowEvent* event)
{
    // Before the dialog is placed: it is centred at the size it will have.
    ShrinkToScreen(*this);
    QDialog::showEvent(event);
}

void TemplateDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        LayOutControls();
    QDialog::changeEvent(event);
}

bool TemplateDialog::UpdateData(bool saveAndValidate)
{
    DataExchange exchange(this, saveAndValidate ? DataExchange::Direction::FromControls
                                                : DataExchange::Direction::ToControls);
    DoDataExchange(exchange);
    // Also true when DoDataExchange exchanges nothing, as the base version does.
    return !exchange.Failed();
}

void TemplateDialog::DoDataExchange(DataExchange&) {}

} // namespace dorvane::widgets
