/*
 * Runs a gauge's calibration dialog over link_. Its controls are laid out from a template in
 * dialog units. On each timer tick it takes the link's latest live readings, passes them to the
 * capture session, and updates the code fields, the two stability charts, the four result displays
 * and an optional CSV file. A weight button arms a weight in the session; when the session
 * captures it, the tick adds a calibration point, or in check mode records a check against the
 * coefficients of the current phase. Saving turns fit_ into a block and points that the link
 * writes as a job. The flags unsaved_, saveRequested_ and pointsChanged_ together decide which
 * check phase is live and when the certificate button opens.
 */
#include "calib/qt/CalibDialog.h"

#include "base/TextFormat.h"
#include "calib/CalibrationSettings.h"
#include "calib/LevelConversions.h"
#include "calib/SavedCalibration.h"
#include "calib/qt/CalibDialogIds.h"
#include "calib/qt/CalibReport.h"
#include "calib/qt/ConfirmSound.h"
#include "calib/qt/LiveCsvFile.h"
#include "calib/qt/PointList.h"
#include "calib/qt/WeightsDialog.h"
#include "calib/qt/Tr.h"
#include "certificate/CertificatePdf.h"
#include "chart/qt/ChartWidget.h"
#include "core/EventLog.h"
#include "core/Profile.h"
#include "core/SettingsStore.h"
#include "link/HartLink.h"
#include "widgets/ControlIds.h"
#include "widgets/Question.h"
#include "widgets/ScreenFit.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace dorvane::calib::ui
{

namespace ids = calib_ids;

namespace
{
// The dialog in dialog units, as its template gives it.
constexpr int kWidthUnits = 591;
// LayOutControls turns both through layout_.Units() into pixels and fixes the dialog at that size.
constexpr int kHeightUnits = 375;
// Also the starting pixel size in BuildControls, which steps down until the font's full height
// fits within 30.
constexpr int kResultFontHeight = 30; // cell height of the four large displays, pixels

// The list and the note under it while the gauge is full (the list gives up the note's room).
constexpr int kListX = 7, kListY = 157, kListW = 369, kListH = 211;
// When the note shows, PlaceList takes these 10 units off the list's height. The note then fills
// the list's last 8 units: 157 + 211 - 10 + 2 = 360 to 368.
constexpr int kNoteH = 10;

// Button k goes to column k / 10 and row k % 10, so button 13 sits at x 437, y 161 + 21 * 3 = 224.
constexpr int kWeightColumns[] = {389, 437};
// A pitch of 21 against a height of 18 leaves 3 units between rows. Ten rows end at 161 + 21 * 9 +
// 18 = 368, level with the list's bottom edge.
constexpr int kWeightTop = 161, kWeightPitch = 21, kWeightW = 39, kWeightH = 18;

using Kind = widgets::DialogItem::Kind;

// Texts that must fit their template rectangles; the unit grows until they do.
constexpr const char* kFittedTexts[] = {
    QT_TRANSLATE_NOOP("Dorvane::Calib", "Код тензодатчика"),
    QT_TRANSLATE_NOOP("Dorvane::Calib", "Код температуры"),
    QT_TRANSLATE_NOOP("Dorvane::Calib", "Темп."),
    QT_TRANSLATE_NOOP("Dorvane::Calib", "Удалить точку"),
    QT_TRANSLATE_NOOP("Dorvane::Calib", "Сбросить градуировку"),
    QT_TRANSLATE_NOOP("Dorvane::Calib", "В буфер обмена"),
    QT_TRANSLATE_NOOP("Dorvane::Calib", "Сохранить градуировку"),
    QT_TRANSLATE_NOOP("Dorvane::Calib", "Закрыть"),
    QT_TRANSLATE_NOOP("Dorvane::Calib", "Сертификат…"),
    QT_TRANSLATE_NOOP("Dorvane::Calib", "Проверка"),
    QT_TRANSLATE_NOOP("Dorvane::Calib", "Гири и допуск…"),
};

// Each coefficient's name label sits 12 units left of its field and is 11 wide, leaving a 1-unit
// gap: K0's label spans 7 to 18 and its field starts at 19.
constexpr int kCoefficientX[] = {19, 88, 166, 244, 325};
constexpr int kCoefficientW[] = {44, 50, 50, 50, 50};

// The dialog's template, in the order of its controls (the tab order). The point list and the
// CSV switch are the dialog's own (Custom).
std::vector<widgets::DialogItem> Template()
{
    // The loop below reads kNames, kCoefficientX and kCoefficientW at the same index i, up to
    // CalibFit::kTermCount.
    static const char* const kNames[] = {
        QT_TRANSLATE_NOOP("Dorvane::Calib", "К0"), QT_TRANSLATE_NOOP("Dorvane::Calib", "К1"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "К2"), QT_TRANSLATE_NOOP("Dorvane::Calib", "К3"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "К4")};
    // The two chart placeholders come first. The charts are later laid over their geometry, found
    // by id.
    std::vector<widgets::DialogItem> items = {
        {Kind::Label, ids::kStrainPane, "LeftPane", 7, 7, 285, 93},
        {Kind::Label, ids::kTempPane, "RightPane", 299, 7, 285, 93},
    };
    // Each coefficient adds a label without an id and an edit with id kK0 + i. BuildControls finds
    // the fields by that same sum, so the coefficient ids are consecutive.
    for (int i = 0; i < calib::CalibFit::kTermCount; ++i)
    {
        items.push_back(
            {Kind::Label, widgets::kNoControlId, kNames[i], kCoefficientX[i] - 12, 113, 11, 8});
        items.push_back(
            {Kind::Edit, ids::kK0 + i, "", kCoefficientX[i], 110, kCoefficientW[i], 14});
    }
    // The note item starts with kPointLimitText; UpdateNote later swaps in other texts, and Room
    // measures every one it may hold.
    const widgets::DialogItem rest[] = {
        {Kind::Label, widgets::kNoControlId, kFittedTexts[0], 7, 138, 64, 8},
        {Kind::Edit, ids::kStrainCode, "", 74, 135, 66, 14},
        {Kind::Label, widgets::kNoControlId, kFittedTexts[1], 161, 138, 62, 8},
        {Kind::Edit, ids::kTempCode, "", 223, 133, 60, 14},
        {Kind::Label, widgets::kNoControlId, kFittedTexts[2], 299, 138, 20, 8},
        {Kind::Edit, ids::kTemperature, "", 321, 134, 60, 14},
        // The four large displays.
        {Kind::CentredLabel, ids::kWeight, QT_TRANSLATE_NOOP("Dorvane::Calib", "1234 г"), 395, 108,
         81, 23},
        {Kind::CentredLabel, ids::kLevelPercent, "100%", 395, 134, 81, 23},
        {Kind::CentredLabel, ids::kLevelMm, QT_TRANSLATE_NOOP("Dorvane::Calib", "1234 мм"), 484,
         108, 93, 23},
        {Kind::CentredLabel, ids::kCurrent, "20 mA", 484, 134, 93, 23},
        {Kind::Custom, ids::kPointList, "", kListX, kListY, kListW, kListH},
        {Kind::Label, ids::kPointLimitNote, CalibDialog::kPointLimitText, kListX,
         kListY + kListH - kNoteH + 2, kListW, kNoteH - 2},
    };
    // The order in items is the tab order, so the weight buttons come after the displays and the
    // list.
    items.insert(items.end(), std::begin(rest), std::end(rest));
    // Buttons start without text; the constructor writes each weight's grams on them once settings
    // are at hand.
    for (int k = 0; k < ids::kWeightButtonCount; ++k)
        items.push_back({Kind::Button, ids::kFirstWeightButton + k, "", kWeightColumns[k / 10],
                         kWeightTop + kWeightPitch * (k % 10), kWeightW, kWeightH});
    // Tab order follows this list, not the vertical placement: save (y 298) comes before the
    // certificate button (y 273) and the CSV switch (y 227).
    const widgets::DialogItem buttons[] = {
        {Kind::Custom, ids::kCheckMode, kFittedTexts[9], 489, 160, 90, 11},
        {Kind::Button, ids::kRemove, kFittedTexts[3], 489, 173, 90, 21},
        {Kind::Button, ids::kReset, kFittedTexts[4], 489, 198, 90, 21},
        {Kind::Button, ids::kClipboard, kFittedTexts[5], 489, 248, 90, 21},
        {Kind::Button, ids::kSave, kFittedTexts[6], 489, 298, 90, 21},
        {Kind::Button, ids::kCertificate, kFittedTexts[8], 489, 273, 90, 21},
        {Kind::Custom, ids::kRecordCsv, "", 489, 227, 90, 12},
        {Kind::Button, ids::kWeights, kFittedTexts[10], 489, 323, 90, 21},
        // Enter anywhere but on another button closes the dialog, as "Закрыть" does.
        {Kind::DefaultButton, ids::kClose, kFittedTexts[7], 517, 347, 60, 21},
    };
    items.insert(items.end(), std::begin(buttons), std::end(buttons));
    return items;
}

// FormatText results reach the widgets through this UTF-8 conversion.
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QString NoValue()
{
    // The placeholder shown in fields and displays when there is no reading or no finite result.
    return QStringLiteral("---");
}

// A display of a computed value: "---" when the value is not a number (a zero span, a zero
// diameter or equal densities in the gauge's parameters).
QString Shown(const char* format, double value)
{
    // The format must consume exactly one double, because value is the only argument FormatText
    // receives.
    return std::isfinite(value) ? Text(base::FormatText(format, value)) : NoValue();
}
} // namespace

// layout_ keeps a callback to Room, which reads layout_ and the dialog's font. A tickMs of zero or
// less creates the timer without starting it, and TickPeriodMs then reports 0.
CalibDialog::CalibDialog(link::HartLink& link, const calib::CalibrationSettings& settings,
                         LogWriter log, QWidget* parent, int tickMs)
    : QDialog(parent), link_(link), settings_(settings), log_(std::move(log)), session_(settings),
      layout_(*this, &Tr::tr, [this](const widgets::TemplateLayout::Placed& p) { return Room(p); })
{
    setWindowTitle(Tr::tr(" Градуировка"));
    // Comes first: everything below reaches the widgets through the pointers BuildControls fills.
    BuildControls();
    // What the gauge held as the dialog opened: the certificate's "as found".
    imageAtOpen_ = link_.ImageCopy();
    // readAtOpen_ records which parts of the image were actually read. asFound_, the certificate
    // identity and the CSV file's device id and tag all depend on it.
    readAtOpen_ = link_.PartsRead();
    asFound_ = certificate::CalibrationFromImage(imageAtOpen_, readAtOpen_);

    // Both charts over their placeholders, which stay where they are, under the charts.
    strainChart_ = new chart::ui::ChartWidget(this);
    tempChart_ = new chart::ui::ChartWidget(this);
    // Placeholders are looked up by an object name equal to their id in decimal. A missing one
    // gives the chart an empty rectangle.
    SetUpChart(*strainChart_, findChild<QWidget*>(QString::number(ids::kStrainPane)),
               ids::kStrainChart, QT_TRANSLATE_NOOP("Dorvane::Calib", "Код тензодатчика"),
               session_.StrainWindow());
    SetUpChart(*tempChart_, findChild<QWidget*>(QString::number(ids::kTempPane)), ids::kTempChart,
               QT_TRANSLATE_NOOP("Dorvane::Calib", "Код температуры"), session_.TempWindow());

    // Loads the gauge's own points and coefficients into fit_ before the list and coefficient
    // fields are drawn below.
    LoadStoredCalibration();
    // Reads the weight register, tolerance and calibration interval, which the check list, the
    // note and the certificate use.
    LoadWeightBook();

    // Each button shows its grad_level weight rounded to whole grams: 499.6 shows as 500.
    for (int k = 0; k < ids::kWeightButtonCount; ++k)
        weightButtons_[static_cast<std::size_t>(k)]->setText(Text(
            base::FormatText("%.0f", double(settings_.grad_level[static_cast<std::size_t>(k)]))));
    // The list, the button states and the note all read the loaded points and the session, so they
    // are drawn after loading.
    RefreshPointList();
    UpdateWeightButtons();
    ShowNoResults();

    // However the dialog ends (a termination signal ends it through QDialog::done, past the
    // question about unsaved points), the live readings file is closed whole.
    connect(this, &QDialog::finished, this, &CalibDialog::StopCsv);

    // The timer is created and connected last, so no tick reaches OnTimer before the charts, fit
    // and weight register are in place.
    sound_ = new ConfirmSound(this);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &CalibDialog::OnTimer);
    if (tickMs > 0)
        timer_->start(tickMs);
}

// StopCsv returns at once when no file is open, so after done() or the finished signal it writes
// no second log line.
CalibDialog::~CalibDialog()
{
    StopCsv();
}

int CalibDialog::TickPeriodMs() const
{
    // Reports 0 for a timer that was never started or that done() has stopped.
    return timer_->isActive() ? timer_->interval() : 0;
}

// Called by layout_ for each placed item. An empty result keeps the template width; otherwise the
// first value is the pixel width the text needs and the second stays 0.
widgets::TextRoom CalibDialog::Room(const widgets::TemplateLayout::Placed& p) const
{
    // Only the texts that must fit widen the unit, and only across; the room of the Russian
    // text too: the same places and sizes in every language.
    const QFontMetrics metrics(font());
    if (p.item.id == ids::kPointLimitNote)
    {
        // Whichever note shows under the list: its proportions to the unit change with the
        // font (a window shrunk to its screen), so each one is measured.
        int widest = 0;
        // Placeholders are swapped for fixed samples before measuring: %s for 5 characters, %1 for
        // 8 and %2 for 6. A formatted note therefore stays within the room measured here.
        for (const char* text : {kPointLimitText, kNotReadText, kLooksIncompleteText, kSilentText,
                                 kWaitingFormat, kTolerancePercentFormat})
            for (QString shown : {layout_.Translated(text), QString::fromUtf8(text)})
                widest = std::max(
                    widest, metrics.horizontalAdvance(
                                shown.replace(QStringLiteral("%s"), QStringLiteral("99999"))
                                    .replace(QStringLiteral("%1"), QStringLiteral("99999.99"))
                                    .replace(QStringLiteral("%2"), QStringLiteral("99.999"))));
        // Two pixels of slack over the widest text.
        return {widest + 2, 0};
    }
    // Texts are matched by content with strcmp, not by pointer, so any item carrying one of these
    // texts is fitted.
    const auto fitted = [&p](const char* text) { return std::strcmp(text, p.item.text) == 0; };
    // Blank edits and buttons are skipped before the search.
    if (*p.item.text == '\0' ||
        std::none_of(std::begin(kFittedTexts), std::end(kFittedTexts), fitted))
        return {};
    const int widest = std::max(metrics.horizontalAdvance(layout_.Translated(p.item.text)),
                                metrics.horizontalAdvance(QString::fromUtf8(p.item.text)));
    // Buttons get 12 pixels for frame and padding and labels get 2. The check box instead adds the
    // style's indicator width and spacing, plus 4.
    const bool button = p.item.kind == Kind::Button || p.item.kind == Kind::DefaultButton;
    if (p.item.id == ids::kCheckMode)
        return {widest + style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                    style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + 4,
                0};
    return {widest + (button ? 12 : 2), 0};
}

// Creates every template item in tab order and tags it with its control id. It then fetches the
// widgets the dialog keeps, lays everything out, sizes the large-display font and connects the
// buttons.
void CalibDialog::BuildControls()
{
    for (const widgets::DialogItem& item : Template())
    {
        QWidget* w = nullptr;
        // list_, checkBox_ and csvBox_ are assigned inside these calls. Any Custom id other than
        // the list and the check mode becomes the CSV switch.
        if (item.kind != Kind::Custom)
            w = layout_.Create(item);
        else if (item.id == ids::kPointList)
            w = layout_.Add(item, list_ = new PointList(this));
        else if (item.id == ids::kCheckMode)
            w = layout_.Add(item, checkBox_ = new QCheckBox(Tr::tr("Проверка"), this));
        else
            w = layout_.Add(item, csvBox_ = new QCheckBox(Tr::tr("Запись в CSV"), this));
        // The id is stored as a widget property; items with kNoControlId get none.
        if (item.id != widgets::kNoControlId)
            w->setProperty(ids::kControlIdProperty, item.id);
        // The labels stand at the top of their rectangles.
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setAlignment(
                (item.kind == Kind::CentredLabel ? Qt::AlignHCenter : Qt::AlignLeft) |
                Qt::AlignTop);
        // Every edit only displays values: coefficients, codes and temperature are written by the
        // dialog, never typed.
        if (auto* field = qobject_cast<QLineEdit*>(w))
            field->setReadOnly(true);
    }
    for (int i = 0; i < calib::CalibFit::kTermCount; ++i)
        coefficientFields_[static_cast<std::size_t>(i)] =
            widgets::FindControl<QLineEdit>(this, ids::kK0 + i);
    strainField_ = widgets::FindControl<QLineEdit>(this, ids::kStrainCode);
    tempCodeField_ = widgets::FindControl<QLineEdit>(this, ids::kTempCode);
    temperatureField_ = widgets::FindControl<QLineEdit>(this, ids::kTemperature);
    weightDisplay_ = widgets::FindControl<QLabel>(this, ids::kWeight);
    levelPercentDisplay_ = widgets::FindControl<QLabel>(this, ids::kLevelPercent);
    levelMmDisplay_ = widgets::FindControl<QLabel>(this, ids::kLevelMm);
    currentDisplay_ = widgets::FindControl<QLabel>(this, ids::kCurrent);
    limitNote_ = widgets::FindControl<QLabel>(this, ids::kPointLimitNote);
    // The note starts hidden, so the list keeps its full height until UpdateNote has something to
    // say.
    limitNote_->hide();
    // Runs before the charts exist; the null checks in LayOutControls skip them here.
    LayOutControls();

    // The four large displays: a copy of the weight display's font, 30 pixels from the top of
    // the tallest letter to the bottom of the lowest, normal weight.
    resultFont_ = weightDisplay_->font();
    resultFont_.setWeight(QFont::Normal);
    // Steps down one pixel at a time until QFontMetrics height is at most 30. If no size fits, the
    // last one tried, 7 px, stays.
    for (int px = kResultFontHeight; px > 6; --px)
    {
        resultFont_.setPixelSize(px);
        if (QFontMetrics(resultFont_).height() <= kResultFontHeight)
            break;
    }
    for (QLabel* l : {weightDisplay_, levelPercentDisplay_, levelMmDisplay_, currentDisplay_})
        l->setFont(resultFont_);

    SetListHeaders();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);

    limitNote_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // By the palette, not a style sheet: a style sheet would keep the label from taking the
    // smaller font of a dialog shrunk to its screen.
    QPalette red = limitNote_->palette();
    // The same dark red UpdateNote uses for warnings.
    red.setColor(QPalette::WindowText, QColor(169, 0, 0));
    limitNote_->setPalette(red);

    for (int k = 0; k < ids::kWeightButtonCount; ++k)
    {
        QPushButton* b = widgets::FindControl<QPushButton>(this, ids::kFirstWeightButton + k);
        // k is captured by value, so each button reports its own index.
        connect(b, &QPushButton::clicked, this, [this, k] { OnWeightButton(k); });
        weightButtons_[static_cast<std::size_t>(k)] = b;
    }
    connect(widgets::FindControl<QPushButton>(this, ids::kRemove), &QPushButton::clicked, this,
            &CalibDialog::OnRemovePoints);
    connect(widgets::FindControl<QPushButton>(this, ids::kReset), &QPushButton::clicked, this,
            &CalibDialog::OnResetCalibration);
    connect(widgets::FindControl<QPushButton>(this, ids::kClipboard), &QPushButton::clicked, this,
            &CalibDialog::OnCopyReport);
    connect(widgets::FindControl<QPushButton>(this, ids::kSave), &QPushButton::clicked, this,
            &CalibDialog::OnSaveCalibration);
    certificateButton_ = widgets::FindControl<QPushButton>(this, ids::kCertificate);
    // Stays disabled until UpdateCertificateButton, run on each tick, finds a confirmed save or an
    // as-found check.
    certificateButton_->setEnabled(false);
    connect(certificateButton_, &QPushButton::clicked, this, &CalibDialog::OnCertificate);
    connect(csvBox_, &QCheckBox::toggled, this, &CalibDialog::OnRecordCsv);
    connect(checkBox_, &QCheckBox::toggled, this, &CalibDialog::OnCheckMode);
    connect(widgets::FindControl<QPushButton>(this, ids::kWeights), &QPushButton::clicked, this,
            &CalibDialog::OnWeights);
    // reject ends in done(), so closing by this button also asks about unsaved points.
    connect(widgets::FindControl<QPushButton>(this, ids::kClose), &QPushButton::clicked, this,
            &QDialog::reject);
}

// Also runs on every font change through changeEvent, so it must work whether the charts exist or
// not.
void CalibDialog::LayOutControls()
{
    layout_.Place();
    // The size is fixed; every placement comes from the template units.
    setFixedSize(layout_.Units().X(kWidthUnits), layout_.Units().Y(kHeightUnits));
    // The charts cover their placeholders; the list gives a note under it its room.
    if (strainChart_ != nullptr)
        strainChart_->setGeometry(
            widgets::FindControl<QWidget>(this, ids::kStrainPane)->geometry());
    if (tempChart_ != nullptr)
        tempChart_->setGeometry(widgets::FindControl<QWidget>(this, ids::kTempPane)->geometry());
    // After layout_.Place, PlaceList sets the list's height again according to whether the note is
    // showing.
    PlaceList();
    // Last: a smaller font lays the dialog out again.
    if (isVisible())
        widgets::ShrinkToScreen(*this);
}

void CalibDialog::showEvent(QShowEvent* event)
{
    // Before the dialog is placed: it fits its screen at the size it will have.
    widgets::ShrinkToScreen(*this);
    QDialog::showEvent(event);
}

void CalibDialog::PlaceList()
{
    // A visible note takes kNoteH units from the list's bottom, so 211 becomes 201.
    const int listH = limitNote_->isHidden() ? kListH : kListH - kNoteH;
    list_->setGeometry(layout_.Units().Rect(kListX, kListY, kListW, listH));
}

void CalibDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Skipped while list_ is still null, before BuildControls has created it.
    if (event->type() == QEvent::FontChange && list_ != nullptr)
        LayOutControls();
}

// Points four chart series at a StabilityWindow's arrays: 0 the raw samples, 1 the mean, 2 and 3
// the band. ShowSample later changes only their lengths, x origins and colours.
void CalibDialog::SetUpChart(chart::ui::ChartWidget& chart, QWidget* placeholder, int id,
                             const char* title, const calib::StabilityWindow& window)
{
    // A null placeholder gives an empty rectangle until LayOutControls sets the geometry again.
    chart.setGeometry(placeholder != nullptr ? placeholder->geometry() : QRect());
    chart.setObjectName(QString::number(id));
    chart.setProperty(ids::kControlIdProperty, id);
    chart.raise();
    chart.show();
    chart.setClosedFrame(true);
    chart.setAxisTitle(Qt::Vertical, Tr::tr(title));
    chart.setZoomButton(Qt::LeftButton);
    // An 8-point font: the chart's own choice of face.
    chart.setTitlePixelSize(int(std::lround(logicalDpiY() * 80.0 / 720.0)));

    // The series point straight at the window's arrays. Each draws nothing until its array
    // holds readings (a count of 0), so no zeros squash the first picture.
    const double* arrays[] = {window.SamplesOldestFirst().data(), window.MeanSeries().data(),
                              window.UpperSeries().data(), window.LowerSeries().data()};
    // Mean and band start in their stable colours, matching the window's stable flag, which starts
    // true.
    const QColor colours[] = {kSampleColor, kMeanStable, kBandStable, kBandStable};
    for (int s = 0; s < 4; ++s)
    {
        // x starts at 1 in steps of 1, the same origin ShowSample gives the samples series.
        chart.setSeries(s, std::span<const double>(arrays[s], 0), 1.0, 1.0);
        chart.setSeriesColor(s, colours[s]);
    }
}

// Fills fit_ from the gauge image. If the calibration block and every counted point were read,
// fit_ gets those points with the gauge's own coefficients. Otherwise fit_ stays empty and
// storedNote_ says why.
void CalibDialog::LoadStoredCalibration()
{
    const link::DeviceImage image = link_.ImageCopy();
    const link::ImageParts read = link_.PartsRead();
    fit_.Clear();
    const int stored = image.calibration.pointCount;
    // A block counting more than kMaxPoints loads only the first kMaxPoints, and the note below
    // reports both numbers.
    const int count = std::min(stored, kMaxPoints);
    if (!read.calibration || !read.PointsRead(count))
    {
        // Nothing that was not read from this gauge in this connection is shown as its own.
        storedNote_ = Tr::tr(kNotReadText).toStdString();
        // With no points added, Fit and Evaluate run on an empty fit, and its coefficients are
        // shown.
        fit_.Fit();
        fit_.Evaluate();
        ShowCoefficients();
        return;
    }
    // Every point the block counts, a zero one in the middle included.
    for (int i = 0; i < count; ++i)
        fit_.AddPoint(image.points[i].strainCode, image.points[i].tempCode, image.points[i].weight);
    // The notes are not combined: a coefficient mismatch below replaces this one.
    if (stored > kMaxPoints)
        storedNote_ = Tr::tr("В блоке градуировки указано точек: %1; в приборе их не больше %2, "
                             "показаны %2")
                          .arg(stored)
                          .arg(kMaxPoints)
                          .toStdString();
    // Checks the stored coefficients against the loaded points. On a mismatch only the note
    // changes; the gauge's coefficients are still the ones shown.
    if (!calib::CoefficientsMatchPoints(image.calibration, image.points, count))
        storedNote_ = Tr::tr(kLooksIncompleteText).toStdString();
    // The gauge's own coefficients against its own points: no fit here.
    const link::CalibrationBlock& b = image.calibration;
    fit_.SetCoefficients(b.K0, b.K1, b.K2, b.K3, b.K4);
    ShowCoefficients();
    // Evaluate runs after SetCoefficients, so what it computes for the points comes from the
    // gauge's coefficients, not from a new fit.
    fit_.Evaluate();
}

// Used when the session reports that the gauge has gone silent: every live field and display shows
// the placeholder.
void CalibDialog::ShowSilent()
{
    for (QLineEdit* f : {strainField_, tempCodeField_, temperatureField_})
        f->setText(NoValue());
    ShowNoResults();
}

// One tick: takes the link's latest live snapshot and lets the session classify it. The views are
// updated by its kind, and only then are the next readings requested.
void CalibDialog::OnTimer()
{
    const link::LiveSnapshot live = link_.LatestLive();
    const double s = live.values.strainCode;
    const double t = live.values.tempCode;
    const double T = live.values.temperature;
    // Along with the three values, the session learns whether the gauge answered and whether
    // writes are still pending.
    const calib::CaptureSession::TickResult tick =
        session_.OnTick({live.answered, s, t, T, link_.WritesPending()});
    // Handled before the switch, so whatever the tick's kind sets below overwrites these
    // placeholders.
    if (tick.becameSilent)
    {
        ShowSilent();
        UpdateNote();
    }

    switch (tick.kind)
    {
    case calib::CaptureSession::Kind::Stale:
        // Nothing new: nothing is sampled or captured from a reading already taken.
        break;
    // The fields show what came, with a placeholder for any value that is not finite. Charts and
    // displays get no new sample, and the CSV row carries no computed values.
    case calib::CaptureSession::Kind::NoValue:
        strainField_->setText(Shown("%.4f", s));
        tempCodeField_->setText(Shown("%.4f", t));
        temperatureField_->setText(Shown("%.2f", T));
        ShowNoResults();
        UpdateNote();
        RecordReading(live.values, false);
        break;
    case calib::CaptureSession::Kind::Sampled:
        // Kept for RecordCheck, which stamps a check point with the temperature of the last
        // sampled tick.
        lastTemperature_ = T;
        strainField_->setText(Text(base::FormatText("%.4f", s)));
        ShowSample(*strainChart_, session_.StrainWindow(), tick.strain);
        tempCodeField_->setText(Text(base::FormatText("%.4f", t)));
        temperatureField_->setText(Text(base::FormatText("%.2f", T)));
        ShowSample(*tempChart_, session_.TempWindow(), tick.temp);
        // Acts on whatever capture the session made on this tick: a point added, a check recorded,
        // or a refusal.
        ShowCapture(tick);

        // The parameters are copied from the link's image on every tick, so the displays follow
        // any change to them between ticks.
        ShowResults(s, t, link_.ImageCopy().params);

        // Each chart's background follows its own window's stable flag on every sampled tick, not
        // only when the flag changes.
        for (auto [chart, window] : {std::pair{strainChart_, &session_.StrainWindow()},
                                     std::pair{tempChart_, &session_.TempWindow()}})
            chart->setBackground(window->IsStable() ? chart::ui::ChartWidget::Background::Stable
                                                    : chart::ui::ChartWidget::Background::Unstable);
        UpdateNote();
        RecordReading(live.values, true);
        break;
    }

    // The next request goes out only after this snapshot has been handled, and its result is
    // passed to the session.
    session_.OnRequested(link_.RequestLiveReadings());
    // Checked on every tick, because the save's confirmation can only be seen by polling
    // link_.Report.
    UpdateCertificateButton();
}

// Redraws one chart from its window: the samples series when it grew, the colours when stability
// flipped, and the mean and band series once there are enough samples for a test.
void CalibDialog::ShowSample(chart::ui::ChartWidget& chart, const calib::StabilityWindow& window,
                             const calib::CaptureSession::CodeStep& step)
{
    if (step.grew)
    {
        // Once full, the series stays on the same entries, whose contents slide.
        const int n = window.SampleCount();
        // Until the window is full, the span grows by one per sample: 3 samples draw at x = 1, 2,
        // 3. A single sample gets a step of 0.
        chart.setSeries(0, std::span(window.SamplesOldestFirst().data(), std::size_t(n)), 1.0,
                        n == 1 ? 0.0 : 1.0);
    }

    if (step.stabilityChanged)
    {
        const bool stable = window.IsStable();
        chart.setSeriesColor(1, stable ? kMeanStable : kMeanUnstable);
        chart.setSeriesColor(2, stable ? kBandStable : kBandUnstable);
        chart.setSeriesColor(3, stable ? kBandStable : kBandUnstable);
    }
    const int n = window.SampleCount();
    // The band series need kTestSamples samples, the same count TestStability needs before it
    // tests.
    if (n >= calib::StabilityWindow::kTestSamples)
    {
        const double* arrays[] = {window.MeanSeries().data(), window.UpperSeries().data(),
                                  window.LowerSeries().data()};
        // With 15 samples, xStart is 5 and xStep is (15 - 5) / 9 ≈ 1.11, so the ten band values
        // span x = 5 to 15 while the samples sit at 1 to 15. With 10 samples the band runs from 0
        // to 10.
        const double xStart = n - calib::StabilityWindow::kTestSamples;
        const double xStep = (n - xStart) / (calib::StabilityWindow::kTestSamples - 1);
        for (int s = 1; s <= 3; ++s)
            chart.setSeries(s, std::span(arrays[s - 1], calib::StabilityWindow::kTestSamples),
                            xStart, xStep);
    }
    chart.update();
}

// Reacts to the session's capture outcome for this tick. Only an added point marks the work
// unsaved and changed, logs it and refreshes the list and coefficients.
void CalibDialog::ShowCapture(const calib::CaptureSession::TickResult& tick)
{
    switch (tick.capture)
    {
    case calib::CaptureSession::Capture::None:
        return;
    // No point is added; the button states are redrawn from the session.
    case calib::CaptureSession::Capture::RefusedFull:
        UpdateWeightButtons();
        return;
    case calib::CaptureSession::Capture::Checked:
        RecordCheck(tick);
        UpdateWeightButtons();
        sound_->Play();
        return;
    // The weight is printed with %g, so a NaN or infinity from the settings appears as such in the
    // warning.
    case calib::CaptureSession::Capture::RefusedWeight:
        UpdateWeightButtons();
        QMessageBox::warning(this, windowTitle(),
                             Tr::tr("Вес «%1» не является конечным числом: точка не "
                                    "добавлена. Исправьте вес в настройках программы.")
                                 .arg(Text(base::FormatText("%g", tick.weight))));
        return;
    case calib::CaptureSession::Capture::Added:
        break;
    }
    // %.8g keeps eight significant digits of the means; the weight's %g keeps six.
    Log(base::FormatText("Добавлена точка %.8g;%.8g;%g ", tick.strainMean, tick.tempMean,
                         tick.weight));
    RefreshPointList();
    // unsaved_ brings the question on closing; pointsChanged_ ends the as-found phase in
    // CurrentCheckPhase.
    unsaved_ = true;
    pointsChanged_ = true;
    // Remembered so the certificate lists the register weights hung for this button.
    buttonsUsed_.insert(tick.weightIndex);
    UpdateWeightButtons();
    ShowCoefficients();
    sound_->Play();
}

// Weight comes from the live codes through fit_. Level percent follows from that weight,
// millimetres from the displacer parameters, and loop current from the percent. Any step that is
// not finite shows the placeholder.
void CalibDialog::ShowResults(double s, double t, const link::DeviceParams& params)
{
    // The live codes of this tick, not the means.
    const double W = fit_.WeightAt(s, t);
    // The unit sits inside the translated format, so each translation must keep exactly one
    // conversion for a double.
    ShowResult(weightDisplay_, Shown(Tr::tr("%.2f г").toUtf8().constData(), W));
    const double p = calib::LevelPercent(W, params.level0Weight, params.level100Weight);
    // %% prints a literal percent sign: 45.3 shows as 45.30 %.
    ShowResult(levelPercentDisplay_, Shown("%.2f %%", p));
    ShowResult(levelMmDisplay_,
               Shown(Tr::tr("%.2f мм").toUtf8().constData(),
                     calib::LevelMillimetres(W, params.displacerDiameter, params.displacerLength,
                                             params.liquidDensity, params.gasDensity)));
    ShowResult(currentDisplay_, Shown("%.2f mA", calib::LoopCurrent(p)));
}

void CalibDialog::ShowNoResults()
{
    for (QLabel* l : {weightDisplay_, levelPercentDisplay_, levelMmDisplay_, currentDisplay_})
        ShowResult(l, NoValue());
}

void CalibDialog::ShowResult(QLabel* display, const QString& text)
{
    // A number wider than its display (a far-off weight, a level of thousands of percent)
    // takes a smaller font rather than losing its sign or leading digits.
    QFont font = resultFont_;
    // Starts from resultFont_ on every call and shrinks one pixel at a time, stopping at 6, until
    // the text fits the label's inner width. A short value after a long one regains the full size.
    const int room = display->contentsRect().width();
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pixelSize() > 6)
        font.setPixelSize(font.pixelSize() - 1);
    // Set only when it differs, sparing the label a font change on every tick.
    if (display->font() != font)
        display->setFont(font);
    display->setText(text);
}

// %g keeps six significant digits, so 1234567.8 shows as 1.23457e+06.
void CalibDialog::ShowCoefficients()
{
    for (int i = 0; i < calib::CalibFit::kTermCount; ++i)
        coefficientFields_[static_cast<std::size_t>(i)]->setText(
            Text(base::FormatText("%g", fit_.K(i))));
}

// Rebuilds the table from scratch. In check mode it shows the current check run; otherwise it
// shows one row per fit point, numbered from 1, with the worst point highlighted.
void CalibDialog::RefreshPointList()
{
    if (Checking())
    {
        RefreshCheckList();
        return;
    }
    list_->clearContents();
    list_->setRowCount(0);
    const std::vector<calib::CalibPoint>& points = fit_.Points();
    list_->setRowCount(static_cast<int>(points.size()));
    for (int r = 0; r < static_cast<int>(points.size()); ++r)
    {
        const calib::CalibPoint& p = points[static_cast<std::size_t>(r)];
        const std::string texts[] = {
            base::FormatText("%d", r + 1),
            base::FormatText("%.2f", double(p.weight)),
            base::FormatText("%.4f", double(p.strainCode)),
            base::FormatText("%.4f", double(p.tempCode)),
            base::FormatText("%.4f", double(p.calculatedWeight)),
            base::FormatText("%.4f", double(p.discrepancy)),
        };
        for (int c = 0; c < 6; ++c)
            list_->setItem(r, c, new QTableWidgetItem(Text(texts[c])));
    }
    list_->highlightRow_ = fit_.WorstIndex();
    list_->ApplyCellColours();
}

void CalibDialog::UpdateWeightButtons()
{
    // A check adds no point: a full list does not stop it.
    const bool full = session_.Full() && !Checking();
    for (int k = 0; k < ids::kWeightButtonCount; ++k)
    {
        QPushButton* b = weightButtons_[static_cast<std::size_t>(k)];
        // While a weight is armed, every other button is disabled. With none armed, all are
        // enabled unless the list is full in calibrate mode.
        const bool armed = k == session_.ArmedWeight();
        b->setCheckable(true);
        b->setChecked(armed);
        // The armed button stays pressable: pressing it again disarms.
        b->setEnabled(armed || (session_.ArmedWeight() < 0 && !full));
    }
    UpdateNote();
}

// Picks one note by priority: a full list, a silent gauge, the armed weight being waited for, the
// check phase with its tolerance, and last the note left by LoadStoredCalibration.
void CalibDialog::UpdateNote()
{
    const bool full = session_.Full() && !Checking();
    const int armed = session_.ArmedWeight();
    std::string text;
    if (full)
        text = Tr::tr(kPointLimitText).toStdString();
    else if (session_.Silent())
        text = Tr::tr(kSilentText).toStdString();
    else if (armed >= 0)
        text = base::FormatText(
            Tr::tr(kWaitingFormat).toUtf8().constData(),
            base::FormatText("%.0f", double(settings_.grad_level[static_cast<std::size_t>(armed)]))
                .c_str());
    else if (Checking())
        text = (Tr::tr(CurrentCheckPhase() == CheckPhase::AsLeft ? kLeftRunText : kFoundRunText) +
                QLatin1Char(' ') + ToleranceText())
                   .toStdString();
    else
        text = storedNote_;
    // Red for what stops or warns; the tolerance is only information.
    const bool information = Checking() && !full && !session_.Silent() && armed < 0;
    QPalette colours = limitNote_->palette();
    colours.setColor(QPalette::WindowText,
                     information ? palette().color(QPalette::WindowText) : QColor(169, 0, 0));
    limitNote_->setPalette(colours);
    // While a note shows, the list gives it its room.
    limitNote_->setText(Text(text));
    // An empty storedNote_ hides the note and gives its room back to the list.
    limitNote_->setVisible(!text.empty());
    PlaceList();
}

// The press goes to the session. Only a fresh arming goes on to warn about expired register
// weights; any other outcome just redraws the buttons.
void CalibDialog::OnWeightButton(int k)
{
    // The buttons and the session agree on the weights' numbering.
    static_assert(ids::kWeightButtonCount == calib::kGradLevelCount);
    const calib::CaptureSession::Press press = session_.PressWeight(k);
    if (press == calib::CaptureSession::Press::Ignored)
        return;
    UpdateWeightButtons();
    if (press != calib::CaptureSession::Press::Armed)
        return;
    // Each expired weight is told once in this dialog: a technician who goes on with it knows.
    QStringList told;
    // The weights are resolved against today's date on each arming.
    const calib::WeightSet weights = WeightsOfButton(k);
    for (const std::string& id : weights.expired)
        if (expiredTold_.insert(id).second)
            if (const calib::ReferenceWeight* w = book_.weights.Find(id))
                told << Tr::tr(kExpiredFormat).arg(Text(id), Text(w->validUntil.Iso()));
    if (!told.isEmpty())
        QMessageBox::warning(this, windowTitle(), told.join(QLatin1Char('\n')));
}

// Removes the selected rows through the session; with no selection nothing happens.
void CalibDialog::OnRemovePoints()
{
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty())
        return;
    // Sorted ascending before RemovePoints. The log names each row by its 0-based index, one less
    // than the number the list shows.
    std::sort(rows.begin(), rows.end());
    session_.RemovePoints(rows);
    for (int r : rows)
        Log(base::FormatText("Удаление точки %d", r));
    RefreshPointList();
    ShowCoefficients();
    unsaved_ = true;
    pointsChanged_ = true;
    UpdateWeightButtons();
}

// Clears every point through the session; unlike Remove it needs no selection and asks nothing.
void CalibDialog::OnResetCalibration()
{
    session_.ResetPoints();
    RefreshPointList();
    ShowCoefficients();
    Log("Удаление градуировки");
    unsaved_ = true;
    pointsChanged_ = true;
    UpdateWeightButtons();
}

// Builds the gauge's block and points from fit_, stamped with today's date, and refuses them if
// any value is not finite. Otherwise they go to the link as a job whose outcome SaveConfirmed
// polls later.
void CalibDialog::OnSaveCalibration()
{
    const QDate today = QDate::currentDate();
    const link::CalibrationBlock block =
        calib::CalibrationBlockFromFit(fit_, today.day(), today.month(), today.year());
    const std::vector<link::DevicePoint> points = calib::DevicePointsFromFit(fit_);
    // The gauge keeps singles: whatever is not a finite single is refused before anything is
    // written.
    if (!calib::AllFinite(block, points))
    {
        QMessageBox::warning(this, windowTitle(), Tr::tr(kNotFiniteText));
        return;
    }
    // Each point is logged with a 0-based index before the write is started.
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
    {
        const link::DevicePoint& p = points[static_cast<std::size_t>(i)];
        Log(base::FormatText("Сохранение градуировки, точка %d;%g;%g;%g ", i, double(p.strainCode),
                             double(p.tempCode), double(p.weight)));
    }
    if (leftChecks_.Made())
    {
        // They were of the coefficients saved before: a check of this save starts afresh.
        Log(base::FormatText("Проверки после градуировки (%d) отброшены: градуировка сохраняется "
                             "снова",
                             static_cast<int>(leftChecks_.points.size())));
        leftChecks_.points.clear();
    }
    // saveJob_ identifies the job for link_.Report. savedBlock_ and savedPoints_ become the
    // certificate's as-left data once the save is confirmed.
    saveJob_ = link_.SaveCalibration(block, points);
    // Passed into every later as-left check point.
    savedResidual_ = fit_.LargestDiscrepancy();
    savedBlock_ = block;
    savedPoints_ = points;
    saveRequested_ = true;
    // From here CurrentCheckPhase waits on SaveConfirmed: as-left checks can start only once the
    // link confirms.
    unsaved_ = false;
    UpdateCertificateButton();
}

// Copies the text report of the current fit; without a clipboard nothing happens.
void CalibDialog::OnCopyReport()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Text(CalibReportText(fit_)));
}

// Every way of closing passes here. Answering no keeps the dialog open and the timer running.
void CalibDialog::done(int result)
{
    if (unsaved_ && !ConfirmClose())
        return;
    // The timer stops before the file closes, so no later tick writes a row.
    timer_->stop();
    StopCsv();
    QDialog::done(result);
}

bool CalibDialog::ConfirmClose()
{
    // The question apart: lupdate files a text after Tr::tr(name) in the same call under a
    // context of its own.
    const QString question = Tr::tr(kUnsavedQuestion);
    return widgets::AskYesNo(this, windowTitle(), question, Tr::tr("Да"), Tr::tr("Нет"));
}

void CalibDialog::Log(const std::string& message) const
{
    if (log_)
        log_(message);
}

// True only when this dialog's save job reports Confirmed and the link's last calibration save is
// Confirmed too. With no job yet (saveJob_ 0) it is false.
bool CalibDialog::SaveConfirmed() const
{
    const std::optional<link::JobReport> save =
        saveJob_ != 0 ? link_.Report(saveJob_) : std::nullopt;
    return save && save->outcome == link::JobOutcome::Confirmed &&
           link_.LastCalibrationSave() == link::CalibrationSaveState::Confirmed;
}

// A save that was asked for but not yet confirmed keeps the button disabled, even if as-found
// checks exist.
void CalibDialog::UpdateCertificateButton()
{
    // Without a save, a certificate of the checks as found: the gauge keeps its calibration.
    certificateButton_->setEnabled(SaveConfirmed() ||
                                   (foundChecks_.Made() && !saveRequested_));
}

// Builds the default path inside the log folder under Documents, creating the folder if needed.
// The file name passes through ProfileFileName.
QString CalibDialog::RecordsPath(const QString& name)
{
    const QDir folder(
        QDir(core::DocumentsFolder()).filePath(QString::fromUtf8(core::kLogFolderName)));
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(core::ProfileFileName(name));
}

// When chooseFile_ is set it replaces the file dialog. An empty result means the choice was
// cancelled, as with getSaveFileName.
QString CalibDialog::ChooseFile(const QString& title, const QString& suggested,
                                const QString& filter)
{
    if (chooseFile_)
        return chooseFile_(title, suggested, filter);
    return QFileDialog::getSaveFileName(this, title, suggested, filter);
}

// Recomputes the button state first and stops if disabled. It then asks for the details, builds
// the input, offers a path named after the certificate number, writes the PDF and reports the
// outcome.
void CalibDialog::OnCertificate()
{
    UpdateCertificateButton();
    if (!certificateButton_->isEnabled())
        return;
    CertificateDetails details;
    if (!AskCertificateDetails(this, details))
        return;
    const certificate::CertificateInput input = MakeCertificateInput(details);
    // The number comes from the gauge identity and the creation time; it also names the default
    // file.
    const QString number =
        QString::fromStdString(certificate::CertificateNumber(input.identity, input.madeAt));
    const QString path = ChooseFile(Tr::tr("Сохранить сертификат"),
                                    RecordsPath(Tr::tr("Сертификат-%1.pdf").arg(number)),
                                    QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!certificate::WriteCertificatePdf(input, path, error))
    {
        QMessageBox::warning(this, windowTitle(),
                             Tr::tr(kCertificateNotSavedFormat).arg(path, error));
        return;
    }
    Log(base::FormatText("Сертификат калибровки %s сохранён: %s", number.toStdString().c_str(),
                         path.toStdString().c_str()));
    QMessageBox box(QMessageBox::Information, windowTitle(),
                    Tr::tr(kCertificateSavedFormat).arg(path), QMessageBox::Ok, this);
    // Lets the path in the message be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

// Turning the switch off closes the file, and turning it on while a file is open does nothing.
// Otherwise the user picks a path, timestamped by default, and the file opens with the gauge's
// identity and tag.
void CalibDialog::OnRecordCsv(bool on)
{
    if (!on)
    {
        StopCsv();
        return;
    }
    if (csv_ && csv_->IsOpen())
        return;
    const QString path = ChooseFile(Tr::tr("Запись показаний в CSV"),
                                    RecordsPath(Tr::tr("Показания-%1.csv")
                                                    .arg(QDateTime::currentDateTime().toString(
                                                        QStringLiteral("yyyyMMdd-HHmmss")))),
                                    QStringLiteral("CSV (*.csv)"));
    auto file = std::make_unique<LiveCsvFile>();
    std::string error;
    const link::DeviceIdentity& id = imageAtOpen_.identity;
    // Five bytes in hex: manufacturer 0x1a, type 0x2b and id 01 02 03 give "1a 2b 01 02 03". Left
    // empty if the identity was not read at opening.
    const std::string deviceId =
        readAtOpen_.identity
            ? base::FormatText("%02x %02x %02x %02x %02x", id.manufacturerId, id.deviceType,
                               id.deviceId[0], id.deviceId[1], id.deviceId[2])
            : std::string();
    const std::string tag =
        readAtOpen_.tagDescriptorDate ? link::TagText(imageAtOpen_) : std::string();
    // A cancelled choice (empty path) and a failed open both untick the switch, but only the
    // failure warns.
    if (path.isEmpty() || !file->Open(path.toStdString(), deviceId, tag, error))
    {
        // Blocking signals keeps the untick from calling OnRecordCsv(false) and so StopCsv.
        const QSignalBlocker quiet(csvBox_);
        csvBox_->setChecked(false);
        if (!path.isEmpty())
            QMessageBox::warning(
                this, windowTitle(),
                Tr::tr(kCsvNotOpenedFormat).arg(path, QString::fromStdString(error)));
        return;
    }
    // The file is kept only once it has opened.
    csv_ = std::move(file);
    Log(base::FormatText("Запись показаний в CSV: %s", path.toStdString().c_str()));
}

// Closes the file, logs its row count, drops it and unticks the switch without re-entering
// OnRecordCsv. With no file open it does nothing.
void CalibDialog::StopCsv()
{
    if (!csv_)
        return;
    csv_->Close();
    Log(base::FormatText("Запись показаний в CSV закончена: %s, строк: %d", csv_->Path().c_str(),
                         csv_->Rows()));
    csv_.reset();
    const QSignalBlocker quiet(csvBox_);
    csvBox_->setChecked(false);
}

// Writes one CSV row for each tick that is not stale. Codes are always recorded; computed values
// only on sampled ticks, NaN otherwise. A write error stops recording and warns.
void CalibDialog::RecordReading(const link::LiveReadings& live, bool sampled)
{
    if (!csv_)
        return;
    LiveCsvRow row;
    // Local time with its UTC offset and milliseconds, in ISO format.
    row.time = QDateTime::currentDateTime()
                   .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                   .toString(Qt::ISODateWithMs)
                   .toStdString();
    row.strainCode = live.strainCode;
    row.tempCode = live.tempCode;
    row.temperature = live.temperature;
    const double nan = std::nan("");
    row.weight = row.levelPercent = row.levelMm = row.current = nan;
    if (sampled)
    {
        // What the displays show for this reading.
        const link::DeviceParams params = link_.ImageCopy().params;
        row.weight = fit_.WeightAt(live.strainCode, live.tempCode);
        row.levelPercent =
            calib::LevelPercent(row.weight, params.level0Weight, params.level100Weight);
        row.levelMm =
            calib::LevelMillimetres(row.weight, params.displacerDiameter, params.displacerLength,
                                    params.liquidDensity, params.gasDensity);
        row.current = calib::LoopCurrent(row.levelPercent);
    }
    row.strainStable = session_.StrainWindow().IsStable();
    row.tempStable = session_.TempWindow().IsStable();
    std::string error;
    if (csv_->Write(row, error))
        return;
    // The path is copied before StopCsv resets csv_, so the message can still name it.
    const QString path = QString::fromStdString(csv_->Path());
    StopCsv();
    QMessageBox::warning(this, windowTitle(),
                         Tr::tr(kCsvStoppedFormat).arg(path, QString::fromStdString(error)));
}

namespace
{
// The work's day, by which a weight's certificate has expired or not.
calib::CalendarDate Today()
{
    const QDate today = QDate::currentDate();
    return {today.year(), today.month(), today.day()};
}
} // namespace

// Decides which check run is live. It is None while points are unsaved. After a save request it is
// AsLeft only once confirmed. With no save asked for it is AsFound unless the points changed. For
// example, after adding a point and saving, the phase stays None until the link confirms.
CalibDialog::CheckPhase CalibDialog::CurrentCheckPhase() const
{
    if (unsaved_)
        return CheckPhase::None;
    if (saveRequested_)
        return SaveConfirmed() ? CheckPhase::AsLeft : CheckPhase::None;
    return pointsChanged_ ? CheckPhase::None : CheckPhase::AsFound;
}

void CalibDialog::OnCheckMode(bool on)
{
    if (on)
    {
        // A refused switch is unticked without re-entering this method, and a warning says why.
        // Checking as found also needs the calibration read at opening.
        const CheckPhase phase = CurrentCheckPhase();
        const char* refusal = phase == CheckPhase::None ? kCheckPendingText
                              : phase == CheckPhase::AsFound && !asFound_.known ? kCheckNotReadText
                                                                                 : nullptr;
        if (refusal != nullptr)
        {
            {
                const QSignalBlocker quiet(checkBox_);
                checkBox_->setChecked(false);
            }
            const QString text = Tr::tr(refusal);
            QMessageBox::warning(this, windowTitle(), text);
            return;
        }
    }
    // The session learns the mode before the headers, list and buttons are redrawn for it.
    session_.SetMode(on ? calib::CaptureSession::Mode::Check
                        : calib::CaptureSession::Mode::Calibrate);
    {
        const QSignalBlocker quiet(checkBox_);
        checkBox_->setChecked(on);
    }
    // The points' own buttons rest while the list shows checks.
    for (int id : {ids::kRemove, ids::kReset, ids::kSave})
        widgets::FindControl<QPushButton>(this, id)->setEnabled(!on);
    SetListHeaders();
    RefreshPointList();
    UpdateWeightButtons();
}

// After the weights and tolerance are edited, the register and tolerance are read again, and the
// list and note are redrawn with them.
void CalibDialog::OnWeights()
{
    if (EditWeightsAndTolerance(this, settings_))
    {
        LoadWeightBook();
        RefreshPointList();
        UpdateNote();
    }
}

// A register that cannot be read is only logged. The tolerance and interval are read from program
// settings either way.
void CalibDialog::LoadWeightBook()
{
    std::string error;
    if (!core::ReadWeightBook(core::WeightBookPath(), book_, error))
        Log(base::FormatText("Список гирь %s не прочитан: %s",
                             core::WeightBookPath().toStdString().c_str(), error.c_str()));
    const core::SettingsStore store = core::SettingsStore::ProgramSettings();
    tolerance_ = core::ReadTolerance(store);
    intervalMonths_ = core::ReadCalibrationInterval(store);
}

// Resolves button k's grams, and the register's ties for that button, to weights as of today.
calib::WeightSet CalibDialog::WeightsOfButton(int k) const
{
    const double grams = settings_.grad_level[static_cast<std::size_t>(k)];
    return calib::ResolveWeights(book_.weights, book_.TiedTo(k, grams), Today());
}

// Grams mode prints the fixed tolerance. Percent mode converts it through tolerance_.Grams of the
// current run's largest reference; with no checks yet (largest 0) only the percentage shows.
QString CalibDialog::ToleranceText() const
{
    const auto number = [](const char* format, double value)
    { return Text(base::FormatText(format, value)); };
    if (tolerance_.mode == calib::Tolerance::Mode::Grams)
        return Tr::tr(kToleranceGramsFormat).arg(number("%.2f", tolerance_.value));
    const calib::CheckRun& run =
        CurrentCheckPhase() == CheckPhase::AsLeft ? leftChecks_ : foundChecks_;
    const double largest = run.LargestReference();
    if (largest <= 0)
        return Tr::tr(kTolerancePercentOnlyFormat).arg(number("%g", tolerance_.value));
    return Tr::tr(kTolerancePercentFormat)
        .arg(number("%.2f", tolerance_.Grams(largest)), number("%g", tolerance_.value));
}

// Builds one check point from the captured means and spreads, judged by the current phase's
// coefficients, and appends it to that phase's run.
void CalibDialog::RecordCheck(const calib::CaptureSession::TickResult& tick)
{
    const CheckPhase phase = CurrentCheckPhase();
    if (phase == CheckPhase::None)
        return; // not reached: the mode is left before the points can change
    const bool found = phase == CheckPhase::AsFound;
    calib::CheckRun& run = found ? foundChecks_ : leftChecks_;
    // As found, the coefficients read at opening; as left, those the save's read-back put in
    // the link's image.
    const link::CalibrationBlock& b =
        found ? imageAtOpen_.calibration : link_.ImageCopy().calibration;
    // Overwritten on each check, so run.k holds the coefficients the latest point was judged by.
    run.k = {b.K0, b.K1, b.K2, b.K3, b.K4};
    const calib::WeightSet weights = WeightsOfButton(tick.weightIndex);
    calib::CheckPoint point = calib::MakeCheckPoint(
        tick.weight, weights, tick.strainMean, tick.tempMean, tick.strainStdDev, tick.tempStdDev,
        tick.samples, run.k, found ? std::nullopt : std::optional<double>(savedResidual_));
    point.temperature = lastTemperature_;
    run.points.push_back(point);
    buttonsUsed_.insert(tick.weightIndex);
    const double largest = run.LargestReference();
    // In percent mode the tolerance grows with the run's largest reference. The list judges every
    // point afresh on each refresh, so an earlier point's verdict there can differ from the one
    // its log line shows.
    Log(base::FormatText(
        "Проверка %s: груз %g г (%s), коды %.8g;%.8g, показание %.2f г, погрешность %+.2f г, "
        "U = %.2f г (k = 2), допуск %.2f г, %s",
        found ? "до градуировки" : "после градуировки", point.reference,
        weights.ids.empty() ? "гири не указаны" : calib::JoinWeightIds(weights.ids).c_str(),
        point.strainCode, point.tempCode, point.indicated, point.error, point.budget.expanded,
        tolerance_.Grams(largest),
        calib::VerdictName(calib::Judge(point, tolerance_, largest))));
    RefreshPointList();
    UpdateCertificateButton();
}

// Six columns in both modes. Widths default to the table below, and in check mode each column
// widens to its header text plus 16 pixels.
void CalibDialog::SetListHeaders()
{
    static const char* const kPointHeaders[] = {
        QT_TRANSLATE_NOOP("Dorvane::Calib", "N"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Вес [грамм]"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Вес (код)"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Темпер. (код)"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Вес (по град.)"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Расхождение")};
    static const char* const kCheckHeaders[] = {
        QT_TRANSLATE_NOOP("Dorvane::Calib", "N"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Груз [г]"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Показание [г]"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Погрешность [г]"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "U (k=2) [г]"),
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Итог")};
    static const int kWidths[] = {30, 100, 100, 100, 100, 100};
    const char* const* headers = Checking() ? kCheckHeaders : kPointHeaders;
    list_->setColumnCount(6);
    for (int c = 0; c < 6; ++c)
    {
        const QString header = Tr::tr(headers[c]);
        list_->setHorizontalHeaderItem(c, new QTableWidgetItem(header));
        // The checks' headers are longer: each shows whole (the list has room across).
        const int room = Checking() ? list_->horizontalHeader()->fontMetrics().horizontalAdvance(
                                          header) + 16
                                    : 0;
        list_->setColumnWidth(c, std::max(kWidths[c], room));
    }
}

// Shows the current phase's checks, each judged now against the run's largest reference. No row is
// highlighted, and a FAIL verdict colours its last cell.
void CalibDialog::RefreshCheckList()
{
    list_->clearContents();
    const calib::CheckRun& run =
        CurrentCheckPhase() == CheckPhase::AsLeft ? leftChecks_ : foundChecks_;
    const double largest = run.LargestReference();
    list_->setRowCount(static_cast<int>(run.points.size()));
    for (int r = 0; r < static_cast<int>(run.points.size()); ++r)
    {
        const calib::CheckPoint& p = run.points[static_cast<std::size_t>(r)];
        const calib::Verdict verdict = calib::Judge(p, tolerance_, largest);
        // Rounding to hundredths comes first: -0.004 gives round(-0.4) / 100 = -0.0, and -0.0 +
        // 0.0 = +0.0, printed as +0.00.
        const std::string texts[] = {
            base::FormatText("%d", r + 1),
            base::FormatText("%.2f", p.reference),
            base::FormatText("%.2f", p.indicated),
            // An error that rounds to nothing shows as "+0.00", never "-0.00".
            base::FormatText("%+.2f", std::round(p.error * 100) / 100 + 0.0),
            base::FormatText("%.2f", p.budget.expanded),
            calib::VerdictName(verdict),
        };
        for (int c = 0; c < 6; ++c)
            list_->setItem(r, c, new QTableWidgetItem(Text(texts[c])));
    }
    list_->highlightRow_ = -1;
    list_->ApplyCellColours();
    // The cell colour follows the verdict's text: only a verdict named exactly FAIL takes the
    // list's highlight.
    for (int r = 0; r < list_->rowCount(); ++r)
        if (list_->item(r, 5)->text() == QLatin1String("FAIL"))
            list_->item(r, 5)->setBackground(PointList::HighlightColor());
}

// Gathers into one certificate input the technician's details, the identity and calibration read
// at opening, this dialog's confirmed save, both check runs and the register weights used.
certificate::CertificateInput CalibDialog::MakeCertificateInput(
    const CertificateDetails& details) const
{
    certificate::CertificateInput input;
    input.technician = details.technician;
    input.place = details.place;
    input.customer = details.customer;
    input.laboratory = details.laboratory;
    input.signatory = details.signatory;
    input.ambientTemperature = details.ambientTemperature;
    input.ambientHumidity = details.ambientHumidity;
    input.identity = certificate::IdentityFromImage(imageAtOpen_, readAtOpen_);
    input.madeAt = QDateTime::currentDateTime();
    input.workDate = input.madeAt.date();
    input.asFound = asFound_;
    // Only a save the link confirmed counts as a calibration made. Its as-left data are the block
    // and points that were sent.
    input.calibrationMade = SaveConfirmed();
    if (input.calibrationMade)
    {
        input.asLeft.known = true;
        input.asLeft.block = savedBlock_;
        input.asLeft.points = savedPoints_;
        input.asLeftCheck = certificate::kConfirmedByReadBack;
    }
    else
    {
        // Nothing was written: the gauge is left with the calibration it was found with.
        input.asLeft = asFound_;
    }
    input.foundChecks = foundChecks_;
    input.leftChecks = leftChecks_;
    input.tolerance = tolerance_;
    // Every register weight hung for a point or a check here, once.
    std::set<std::string> listed;
    // buttonsUsed_ is walked once per button index, and listed drops a weight that two buttons
    // share.
    for (int k : buttonsUsed_)
        for (const calib::ReferenceWeight* w : WeightsOfButton(k).weights)
            if (listed.insert(w->id).second)
                input.weightsUsed.push_back(*w);
    input.intervalMonths = intervalMonths_;
    // Marks certificates made under the simulated profile.
    input.simulated = core::InstalledProfile().Simulated();
    return input;
}

} // namespace dorvane::calib::ui
