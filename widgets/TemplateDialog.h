#pragma once

#include "widgets/DialogUnits.h"
#include "widgets/TemplateLayout.h"

#include <QDialog>

#include <span>

namespace dorvane::widgets
{

class DataExchange;

// A fixed-size dialog built from a template (TemplateLayout): the dialog grows with its units
// and with a widened number field. Enter presses only a DefaultButton; buttons with the ids
// kIdOk and kIdCancel accept and reject the dialog.
class TemplateDialog : public QDialog
{
    Q_OBJECT

public:
    // translate: how the caption and the items' texts are translated (the dialog's library's
    // Tr::tr).
    TemplateDialog(TranslateText translate, const char* caption, int widthUnits, int heightUnits,
                   std::span<const DialogItem> items, QWidget* parent);

    const DialogUnits& Units() const { return layout_.Units(); }

    // Exchanges every field between the members and the controls (DoDataExchange); false when
    // a field was refused.
    bool UpdateData(bool saveAndValidate);

protected:
    virtual void DoDataExchange(DataExchange& exchange);
    // Places one more control that is not part of the documented template.
    QWidget* AddItem(const DialogItem& item);
    // Places every control again, after a text was changed or the font.
    void LayOutControls();
    void changeEvent(QEvent* event) override;
    // A dialog larger than its screen is made to fit it before it shows (ShrinkToScreen).
    void showEvent(QShowEvent* event) override;

private:
    QWidget* CreateControl(const DialogItem& item);

    int widthUnits_;
    int heightUnits_;
    TemplateLayout layout_;
};

} // namespace dorvane::widgets
