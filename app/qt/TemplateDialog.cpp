/*
 * Builds fixed-size dialogs from a template of items. The constructor creates one Qt control per
 * item and keeps each item with its widget in placed_; one layout pass then converts every
 * template rectangle to pixels. FittedUnits starts from the units the dialog font gives and raises
 * the horizontal and vertical bases until each rectangle holds its text, in both the translated
 * and the template wording. Real-number edits are then widened to their widest text, and group
 * boxes and the dialog grow to keep their right margins before the size is fixed. A font change
 * repeats the layout, and UpdateData runs the subclass's DoDataExchange in either direction.
 */
#include "app/qt/TemplateDialog.h"

#include "app/qt/ControlIds.h"
#include "app/qt/DataExchange.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace
{

// Pixels a control needs so its text shows uncut; 0 where the control has no such need.
struct Need
{
    int width = 0;
    int height = 0;
};

// Only labels, group boxes and push buttons report text here; an edit box gives an empty string,
// and its width need is 0 in TextNeed anyway.
QString ShownText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return button->text();
    return {};
}

// A label needs its text advance and one line height. A group box needs only width (the title plus
// four average characters), and an edit box only height, since the template fixes its width. A
// button adds margin and frame on both sides; for example, text of 60 px, margin 6 and frame 1
// gives 60+12+2 = 74 px.
Need TextNeed(DialogItem::Kind kind, const QWidget* widget, const QString& shown)
{
    const QFontMetrics metrics(widget->font());
    const int frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    const int text = metrics.horizontalAdvance(shown);
    switch (kind)
    {
    case DialogItem::Kind::Label:
    case DialogItem::Kind::CentredLabel:
        return {text, metrics.height()};
    case DialogItem::Kind::GroupBox:
        // The title sits indented on the frame's top edge.
        return {text + 4 * metrics.averageCharWidth(), 0};
    case DialogItem::Kind::Edit:
    case DialogItem::Kind::RealEdit:
        return {0, metrics.height() + 2 * frame + 2};
    case DialogItem::Kind::Button:
    case DialogItem::Kind::DefaultButton:
    {
        const int margin = widget->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
        return {text + 2 * margin + 2 * frame, metrics.height() + 2 * frame + 2};
    }
    }
    return {};
}

// Pixels an edit box needs to show the widest text of a real field (FormatRealField): nine
// significant digits at most, a sign, a point and a two-digit exponent.
int WidestRealWidth(const QWidget* edit)
{
    const QFontMetrics metrics(edit->font());
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    constexpr int kLineEditMargin = 2; // QLineEdit's own space on each side of its text
    int widest = 0;
    // The three samples cover the long fixed-point fraction and the exponent form with either
    // exponent sign; the widest advance wins.
    for (const char* text : {"-0.000123456789", "-1.23456789e+38", "-1.23456789e-05"})
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(text)));
    return widest + 2 * frame + 2 * kLineEditMargin + 2;
}

} // namespace

TemplateDialog::TemplateDialog(const char* context, const char* caption, int widthUnits,
                               int heightUnits, std::span<const DialogItem> items, QWidget* parent)
    : QDialog(parent), context_(context), widthUnits_(widthUnits), heightUnits_(heightUnits)
{
    if (*caption != '\0')
        setWindowTitle(QCoreApplication::translate(context_, caption));
    // Every control exists before the single layout, because fitting the units looks at all texts
    // together.
    for (const DialogItem& item : items)
        CreateControl(item);
    LayOutControls();
}

// The whole dialog is laid out again, so one added wider text can enlarge the unit, and with it
// every control.
QWidget* TemplateDialog::AddItem(const DialogItem& item)
{
    QWidget* widget = CreateControl(item);
    LayOutControls();
    return widget;
}

QWidget* TemplateDialog::CreateControl(const DialogItem& item)
{
    const QString text =
        *item.text == '\0' ? QString() : QCoreApplication::translate(context_, item.text);
    QWidget* widget = nullptr;
    switch (item.kind)
    {
    case DialogItem::Kind::Label:
    case DialogItem::Kind::CentredLabel:
    {
        auto* label = new QLabel(text, this);
        // Plain text, so any markup-like characters in a translation show as they are.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(item.kind == DialogItem::Kind::CentredLabel
                                ? Qt::AlignHCenter | Qt::AlignVCenter
                                : Qt::AlignLeft | Qt::AlignVCenter);
        widget = label;
        break;
    }
    case DialogItem::Kind::GroupBox:
        widget = new QGroupBox(text, this);
        break;
    case DialogItem::Kind::Edit:
    case DialogItem::Kind::RealEdit:
        widget = new QLineEdit(text, this);
        break;
    case DialogItem::Kind::Button:
    case DialogItem::Kind::DefaultButton:
    {
        auto* button = new QPushButton(text, this);
        // Auto-default is off everywhere, so Enter presses only the DefaultButton and not
        // whichever button has focus.
        button->setAutoDefault(false);
        button->setDefault(item.kind == DialogItem::Kind::DefaultButton);
        // Only the OK and Cancel ids are connected here; any other button's clicks are left to the
        // subclass.
        if (item.id == kIdOk)
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
        else if (item.id == kIdCancel)
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
        widget = button;
        break;
    }
    }
    // Named after the id through ControlName, so the control can be looked up by name; items with
    // kNoControlId stay unnamed.
    if (item.id != kNoControlId)
        widget->setObjectName(ControlName(item.id));
    // needs in FittedUnits and rects in LayOutControls are indexed in parallel with placed_, so
    // its order must not change between the passes.
    placed_.push_back({item, widget});
    return widget;
}

DialogUnits TemplateDialog::FittedUnits() const
{
    // Starts from the font's own units; the loops below only ever raise the bases.
    const DialogUnits fromFont = DialogUnits::FromFont(font());
    double baseX = fromFont.BaseX();
    double baseY = fromFont.BaseY();
    std::vector<Need> needs;
    for (const Placed& placed : placed_)
    {
        // A translated text is given the room of the template's own as well: the dialog has
        // the same places and sizes in every language.
        Need need = TextNeed(placed.item.kind, placed.widget, ShownText(placed.widget));
        if (*placed.item.text != '\0' &&
            ShownText(placed.widget) == QCoreApplication::translate(context_, placed.item.text))
        {
            const Need own =
                TextNeed(placed.item.kind, placed.widget, QString::fromUtf8(placed.item.text));
            need = {std::max(need.width, own.width), std::max(need.height, own.height)};
        }
        needs.push_back(need);
        // Four horizontal units make one baseX, so for example a 120 px text over a 40-unit item
        // needs baseX 120*4/40 = 12. An item of zero width imposes nothing.
        if (placed.item.width > 0)
            baseX = std::max(baseX, need.width * 4.0 / placed.item.width);
        // Eight vertical units make one baseY, so a 16 px need over a 10-unit item needs baseY
        // 16*8/10 = 12.8.
        if (placed.item.height > 0)
            baseY = std::max(baseY, need.height * 8.0 / placed.item.height);
    }
    // Rounding both edges can still lose a pixel of a rectangle's exact size: step the units
    // up by a sixty-fourth of a pixel until every rounded rectangle holds its text.
    constexpr double kStep = 1.0 / 64;
    // The loop runs at most 128 steps, which is two pixels of base at 1/64 each; if text is still
    // cut after that, the last bases are returned anyway.
    for (int round = 0; round < 128; ++round)
    {
        const DialogUnits units(baseX, baseY);
        bool narrow = false;
        bool low = false;
        for (std::size_t i = 0; i < placed_.size(); ++i)
        {
            const DialogItem& item = placed_[i].item;
            const QRect rect = units.Rect(item.x, item.y, item.width, item.height);
            narrow = narrow || rect.width() < needs[i].width;
            low = low || rect.height() < needs[i].height;
        }
        if (!narrow && !low)
            break;
        // Only the axis that falls short is stepped, so a height shortfall never widens the
        // controls.
        if (narrow)
            baseX += kStep;
        if (low)
            baseY += kStep;
    }
    return DialogUnits(baseX, baseY);
}

void TemplateDialog::LayOutControls()
{
    // units_ is recomputed from the font each time, so a smaller font can also shrink the dialog.
    units_ = FittedUnits();
    std::vector<QRect> rects;
    for (const Placed& placed : placed_)
    {
        const DialogItem& item = placed.item;
        QRect rect = units_.Rect(item.x, item.y, item.width, item.height);
        // The x of the rectangle stays, so the widening only ever extends to the right.
        if (item.kind == DialogItem::Kind::RealEdit)
            rect.setWidth(std::max(rect.width(), WidestRealWidth(placed.widget)));
        rects.push_back(rect);
    }
    // A widened number field may reach past the frame it stands in: the frame then grows to the
    // right, keeping its template margin past the rightmost control inside it, and the dialog
    // does the same past its rightmost control.
    const auto templateRect = [](const DialogItem& item)
    { return QRect(item.x, item.y, item.width, item.height); };
    // Membership is judged on template rectangles in dialog units, before rounding and widening. A
    // frame widened here counts for an enclosing frame only if it comes earlier in placed_.
    for (std::size_t g = 0; g < placed_.size(); ++g)
    {
        const DialogItem& frame = placed_[g].item;
        if (frame.kind != DialogItem::Kind::GroupBox)
            continue;
        int innerRight = 0; // dialog units
        int reached = 0;    // pixels
        for (std::size_t i = 0; i < placed_.size(); ++i)
        {
            const DialogItem& item = placed_[i].item;
            if (i == g || !templateRect(frame).contains(templateRect(item)))
                continue;
            innerRight = std::max(innerRight, item.x + item.width);
            reached = std::max(reached, rects[i].x() + rects[i].width());
        }
        // The margin is the template gap between the innermost right edge and the frame edge, in
        // pixels. For example, with controls reaching 180 px, a margin of 7 and a frame from x 10
        // ending at 185, the frame is set to a width of 177 so that it ends at 187.
        const int margin = units_.X(frame.x + frame.width) - units_.X(innerRight);
        if (reached + margin > rects[g].x() + rects[g].width())
            rects[g].setWidth(reached + margin - rects[g].x());
    }
    int templateRight = 0; // dialog units
    int reached = 0;       // pixels
    for (std::size_t i = 0; i < placed_.size(); ++i)
    {
        templateRight = std::max(templateRight, placed_[i].item.x + placed_[i].item.width);
        reached = std::max(reached, rects[i].x() + rects[i].width());
        placed_[i].widget->setGeometry(rects[i]);
    }
    // The template's right margin is kept past the rightmost control, and the width is never less
    // than the template width; the height is never widened.
    const int width =
        std::max(units_.X(widthUnits_), reached + units_.X(widthUnits_) - units_.X(templateRight));
    setFixedSize(width, units_.Y(heightUnits_));
}

void TemplateDialog::changeEvent(QEvent* event)
{
    // All pixel sizes derive from the font, so a font change refits the units and rebuilds every
    // rectangle.
    if (event->type() == QEvent::FontChange)
        LayOutControls();
    QDialog::changeEvent(event);
}

// true reads the controls into the members and false fills the controls; the result is false only
// when the exchange reports a failure.
bool TemplateDialog::UpdateData(bool saveAndValidate)
{
    DataExchange exchange(this, saveAndValidate ? DataExchange::Direction::FromControls
                                                : DataExchange::Direction::ToControls);
    DoDataExchange(exchange);
    return !exchange.Failed();
}

// The base dialog has no fields and exchanges nothing.
void TemplateDialog::DoDataExchange(DataExchange&) {}
