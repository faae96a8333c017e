/*
 * Turns template items into child widgets of the owner and, on each Place, sizes the dialog units
 * so that every recorded control's text fits, then sets their geometries. A control's room comes
 * from the RoomRule when one is set, and otherwise from its kind, measured on the shown text and
 * on the template's own text. FittedUnits starts from the font's base units, raises them to each
 * control's need and steps them past rounding losses. Place then widens RealEdits, grows frames
 * around widened contents and records how far right the controls reached, which Width adds to the
 * window.
 */
#include "widgets/TemplateLayout.h"

#include "widgets/ControlIds.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace dorvane::widgets
{

namespace
{

// Only labels, group boxes and push buttons report a text; line edits and custom widgets give an
// empty string.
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

// Edits need only a height, and group boxes only a width, because a frame's height is set by the
// controls it holds; 0 means no need on that axis.
TextRoom RoomOfKind(DialogItem::Kind kind, const QWidget* widget, const QString& shown)
{
    const QFontMetrics metrics(widget->font());
    const int frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    switch (kind)
    {
    case DialogItem::Kind::Label:
    case DialogItem::Kind::CentredLabel:
        return {metrics.horizontalAdvance(shown), metrics.height()};
    case DialogItem::Kind::GroupBox:
        // The title sits indented on the frame's top edge.
        return {metrics.horizontalAdvance(shown) + 4 * metrics.averageCharWidth(), 0};
    case DialogItem::Kind::Edit:
    case DialogItem::Kind::RealEdit:
        return {0, metrics.height() + 2 * frame + 2};
    case DialogItem::Kind::Button:
    case DialogItem::Kind::DefaultButton:
    {
        const QStringList lines = shown.split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const int margin = widget->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
        const int textHeight =
            static_cast<int>(lines.size() - 1) * metrics.lineSpacing() + metrics.height();
        // Example: a widest line of 20 pixels, margin 6 and frame 2 give a width of 20 + 12 + 4 =
        // 36.
        return {widest + 2 * margin + 2 * frame, textHeight + 2 * frame + 2};
    }
    case DialogItem::Kind::Custom:
        // Custom controls need no room by kind; a RoomRule can give them one.
        break;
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
    // Each form is measured and the largest is taken, because which one is widest depends on the
    // font's digit and letter widths.
    for (const char* text : {"-0.000123456789", "-1.23456789e+38", "-1.23456789e-05"})
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(text)));
    // Frame and QLineEdit margin on both sides, plus two spare pixels.
    return widest + 2 * frame + 2 * kLineEditMargin + 2;
}

} // namespace

TemplateLayout::TemplateLayout(QWidget& owner, TranslateText translate, RoomRule rule)
    : owner_(owner), translate_(translate), rule_(std::move(rule))
{
}

QString TemplateLayout::Translated(const char* text) const
{
    // An empty text stays empty without a lookup; otherwise it is looked up with no disambiguation
    // and n = -1.
    return *text == '\0' ? QString() : translate_(text, nullptr, -1);
}

QWidget* TemplateLayout::Create(const DialogItem& item)
{
    const QString text = Translated(item.text);
    QWidget* widget = nullptr;
    switch (item.kind)
    {
    case DialogItem::Kind::Label:
    case DialogItem::Kind::CentredLabel:
    {
        auto* label = new QLabel(text, &owner_);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(item.kind == DialogItem::Kind::CentredLabel
                                ? Qt::AlignHCenter | Qt::AlignVCenter
                                : Qt::AlignLeft | Qt::AlignVCenter);
        widget = label;
        break;
    }
    case DialogItem::Kind::GroupBox:
        widget = new QGroupBox(text, &owner_);
        break;
    case DialogItem::Kind::Edit:
    case DialogItem::Kind::RealEdit:
        widget = new QLineEdit(text, &owner_);
        break;
    case DialogItem::Kind::Button:
    case DialogItem::Kind::DefaultButton:
    {
        auto* button = new QPushButton(text, &owner_);
        button->setDefault(item.kind == DialogItem::Kind::DefaultButton);
        widget = button;
        break;
    }
    case DialogItem::Kind::Custom:
        // Returns before Add, so nothing is recorded; the window makes the widget and passes it to
        // Add itself.
        return nullptr; // made by the window: Add
    }
    return Add(item, widget);
}

QWidget* TemplateLayout::Add(const DialogItem& item, QWidget* widget)
{
    // Controls without an id get no object name.
    if (item.id != kNoControlId)
        widget->setObjectName(ControlName(item.id));
    // Creation order: FittedUnits and Place index their rooms and rectangles by this order.
    placed_.push_back({item, widget});
    return widget;
}

TextRoom TemplateLayout::KindRoom(const Placed& placed) const
{
    const QString shown = ShownText(placed.widget);
    TextRoom room = RoomOfKind(placed.item.kind, placed.widget, shown);
    // A text the window set later no longer matches the translation, so only that text is
    // measured.
    if (*placed.item.text != '\0' && shown == Translated(placed.item.text))
    {
        const TextRoom own =
            RoomOfKind(placed.item.kind, placed.widget, QString::fromUtf8(placed.item.text));
        room = {std::max(room.width, own.width), std::max(room.height, own.height)};
    }
    return room;
}

DialogUnits TemplateLayout::FittedUnits() const
{
    const DialogUnits fromFont = DialogUnits::FromFont(owner_.font());
    double baseX = fromFont.BaseX();
    double baseY = fromFont.BaseY();
    std::vector<TextRoom> rooms;
    for (const Placed& placed : placed_)
    {
        // When a rule is set, it replaces KindRoom for every control.
        const TextRoom room = rule_ ? rule_(placed) : KindRoom(placed);
        rooms.push_back(room);
        // Base unit the item's rectangle needs to hold its room: a label 40 units wide that needs
        // 80 pixels asks for baseX 80 * 4 / 40 = 8. Items of zero size set no need.
        if (placed.item.width > 0)
            baseX = std::max(baseX, room.width * 4.0 / placed.item.width);
        if (placed.item.height > 0)
            baseY = std::max(baseY, room.height * 8.0 / placed.item.height);
    }
    // Rounding both edges can still lose a pixel of a rectangle's exact size: step the units
    // up by a sixty-fourth of a pixel until every rounded rectangle holds its text.
    constexpr double kStep = 1.0 / 64;
    // At most 128 steps, that is two pixels of base unit per axis; after that the units are
    // returned as they stand.
    for (int round = 0; round < 128; ++round)
    {
        const DialogUnits units(baseX, baseY);
        bool narrow = false;
        bool low = false;
        for (std::size_t i = 0; i < placed_.size(); ++i)
        {
            const DialogItem& item = placed_[i].item;
            const QRect rect = units.Rect(item.x, item.y, item.width, item.height);
            narrow = narrow || rect.width() < rooms[i].width;
            low = low || rect.height() < rooms[i].height;
        }
        if (!narrow && !low)
            break;
        // Each axis steps only while some rectangle is still short on that axis.
        if (narrow)
            baseX += kStep;
        if (low)
            baseY += kStep;
    }
    return DialogUnits(baseX, baseY);
}

void TemplateLayout::Place()
{
    units_ = FittedUnits();
    std::vector<QRect> rects;
    for (const Placed& placed : placed_)
    {
        const DialogItem& item = placed.item;
        QRect rect = units_.Rect(item.x, item.y, item.width, item.height);
        // Widened only, never narrowed below the template width.
        if (item.kind == DialogItem::Kind::RealEdit)
            rect.setWidth(std::max(rect.width(), WidestRealWidth(placed.widget)));
        rects.push_back(rect);
    }
    // A widened number field may reach past the frame it stands in: the frame then grows to the
    // right, keeping its template margin past the rightmost control inside it.
    const auto templateRect = [](const DialogItem& item)
    { return QRect(item.x, item.y, item.width, item.height); };
    // Frames are handled in template order, so an outer frame sees an inner frame's widened
    // rectangle only when the inner frame comes first.
    for (std::size_t g = 0; g < placed_.size(); ++g)
    {
        const DialogItem& frame = placed_[g].item;
        if (frame.kind != DialogItem::Kind::GroupBox)
            continue;
        // A frame holding nothing keeps 0 and 0, so the margin equals its own right edge and the
        // frame keeps its size.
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
        // Template gap between the frame's right edge and its rightmost content, in pixels: a
        // frame ending at 100 units with content ending at 92, at baseX 8, gives 200 - 184 = 16.
        const int margin = units_.X(frame.x + frame.width) - units_.X(innerRight);
        // Only grows: a frame whose contents stay inside keeps its template width.
        if (reached + margin > rects[g].x() + rects[g].width())
            rects[g].setWidth(reached + margin - rects[g].x());
    }
    // Recomputed on each Place, after every widening above.
    templateRight_ = 0;
    reached_ = 0;
    for (std::size_t i = 0; i < placed_.size(); ++i)
    {
        templateRight_ = std::max(templateRight_, placed_[i].item.x + placed_[i].item.width);
        reached_ = std::max(reached_, rects[i].x() + rects[i].width());
        placed_[i].widget->setGeometry(rects[i]);
    }
}

int TemplateLayout::Width(int widthUnits) const
{
    // Keeps the template's right margin past a widened control: at baseX 8, widthUnits 160 gives
    // 320, templateRight 150 gives 300, and reached 330 gives max(320, 330 + 320 - 300) = 350.
    return std::max(units_.X(widthUnits),
                    reached_ + units_.X(widthUnits) - units_.X(templateRight_));
}

} // namespace dorvane::widgets
