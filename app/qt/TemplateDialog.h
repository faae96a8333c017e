#pragma once

#include "app/qt/DialogUnits.h"

#include <QDialog>

#include <span>
#include <vector>

class DataExchange;

// One control of a dialog template, placed in dialog units.
struct DialogItem
{
    enum class Kind
    {
        Label,         // static text, left aligned, one line
        CentredLabel,  // static text, centred, one line
        GroupBox,      // frame with a title; the controls inside are the dialog's own
        Edit,          // single-line edit box
        RealEdit,      // edit box of a real (FormatRealField, up to nine significant digits):
                       // widened to the right, when it has to be, so the widest such text
                       // shows whole; the frame around it and the dialog widen with it
        Button,        // push button
        DefaultButton, // push button that Enter presses
    };
    Kind kind;
    int id; // kNoControlId for texts and frames nothing refers to
    const char* text; // shown translated in the dialog's context (QT_TRANSLATE_NOOP)
    int x, y, width, height;
};

// A fixed-size dialog built from a template: each control is placed at its template rectangle,
// converted from dialog units with the dialog's font, so the documented arrangement keeps its
// proportions at any desktop font. Where a font's own proportions would cut a text (Cyrillic
// is wider against the Latin average in some fonts than in others), the unit grows until every
// text fits, and the whole dialog grows with it. Buttons with the ids kIdOk and kIdCancel
// accept and reject the dialog.
class TemplateDialog : public QDialog
{
    Q_OBJECT

public:
    // context: the translation context of the caption and the items' texts (the dialog's class
    // name, as its tr() has it).
    TemplateDialog(const char* context, const char* caption, int widthUnits, int heightUnits,
                   std::span<const DialogItem> items, QWidget* parent);

    const DialogUnits& Units() const { return units_; }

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

private:
    struct Placed
    {
        DialogItem item;
        QWidget* widget;
    };

    QWidget* CreateControl(const DialogItem& item);
    DialogUnits FittedUnits() const;

    const char* context_;
    int widthUnits_;
    int heightUnits_;
    std::vector<Placed> placed_;
    DialogUnits units_{1, 1};
};
