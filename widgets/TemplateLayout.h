#pragma once

#include "widgets/DialogUnits.h"

#include <QString>

#include <functional>
#include <span>
#include <vector>

class QWidget;

namespace dorvane::widgets
{

// One control of a window's template, placed in dialog units.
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
        Custom,        // a control the window makes itself, placed at this rectangle
    };
    Kind kind;
    int id;           // kNoControlId for texts and frames nothing refers to
    const char* text; // shown translated (QT_TRANSLATE_NOOP in the window library's context)
    int x, y, width, height;
};

// How a window's texts are translated: the Tr::tr of the window's library (its Tr.h), so the
// texts are looked up in that library's one context.
using TranslateText = QString (*)(const char* sourceText, const char* disambiguation, int n);

// Pixels a control needs so its text shows uncut; 0 where the control has no such need.
struct TextRoom
{
    int width = 0;
    int height = 0;
};

// The controls of a window placed from its template: each at its template rectangle, converted
// from dialog units with the window's font, so the arrangement keeps its proportions at any
// desktop font. Where a font's own proportions would cut a text (Cyrillic is wider against the
// Latin average in some fonts than in others), the unit grows until every text fits, and the
// whole arrangement grows with it. A translated text is given the room of the template's own as
// well: the window has the same places and sizes in every language.
class TemplateLayout
{
public:
    struct Placed
    {
        DialogItem item;
        QWidget* widget;
    };
    // The room a control needs, where a window measures its controls otherwise than by their
    // kinds (KindRoom).
    using RoomRule = std::function<TextRoom(const Placed& placed)>;

    // translate: how the items' texts are translated (the window's library's Tr::tr).
    TemplateLayout(QWidget& owner, TranslateText translate, RoomRule rule = {});

    // Makes the control of an item of any kind but Custom, as a child of the owner, with its
    // text translated and its id as its object name, and places it at the next Place().
    QWidget* Create(const DialogItem& item);
    // Places a control the window made (a Custom item); its id, when it has one, becomes its
    // object name.
    QWidget* Add(const DialogItem& item, QWidget* widget);

    // The room of the control's kind for its text, and for the template's own text when the
    // control still shows the translation of it. A button's text may hold several lines.
    TextRoom KindRoom(const Placed& placed) const;
    QString Translated(const char* text) const;

    // Fits the units to the owner's font and the controls' texts and sets every control's
    // geometry: its template rectangle, a RealEdit widened as it needs and a frame widened
    // past what it holds. Run again after a text or the font changed.
    void Place();
    const DialogUnits& Units() const { return units_; }
    // The window's width for a template widthUnits wide: wider by what a widened control
    // reached past the template's rightmost control.
    int Width(int widthUnits) const;
    std::span<const Placed> Items() const { return placed_; }

private:
    DialogUnits FittedUnits() const;

    QWidget& owner_;
    TranslateText translate_;
    RoomRule rule_;
    std::vector<Placed> placed_;
    DialogUnits units_{1, 1};
    int templateRight_ = 0; // dialog units
    int reached_ = 0;       // pixels
};

} // namespace dorvane::widgets
