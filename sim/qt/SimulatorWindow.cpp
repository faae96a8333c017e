/*
 * Builds the simulator window and passes each edit straight to the gauge. Spin boxes set the
 * weight, temperature, noise and firmware version, and each fault's check box switches that fault
 * on or off. Two labels show the noise-free codes read back from the gauge. An application-wide
 * event filter, switched on by FollowModalWindows, reparents the window under whichever modal
 * window is on top, and each event-loop turn queues at most one FollowTopModal call for that work.
 */
#include "sim/qt/SimulatorWindow.h"

#include "sim/SimulatedGauge.h"
#include "sim/qt/Tr.h"
#include "widgets/ControlIds.h"
#include "windows/AppIcon.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace dorvane::sim::ui
{

namespace
{

constexpr double kMaxGrams = 10000;
constexpr double kMinCelsius = -40;
constexpr double kMaxCelsius = 150;
constexpr double kMaxNoiseGrams = 500;
// One byte of tenths tops out at 255, which shows as 25.5.
constexpr double kMaxFirmware = 25.5; // the version travels as one byte of tenths

QDoubleSpinBox* NumberBox(QWidget* parent, int id, double min, double max, double step,
                          int decimals, double value, const QString& suffix)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(widgets::ControlName(id));
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false); // a typed number reaches the gauge once, when finished
    box->setAlignment(Qt::AlignRight);
    return box;
}

// A read-only label whose text can still be selected and copied with the mouse.
QLabel* ValueLabel(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    label->setObjectName(widgets::ControlName(id));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

SimulatorWindow::SimulatorWindow(sim::SimulatedGauge& gauge, const QString& devicePath,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window), gauge_(gauge)
{
    setWindowTitle(Tr::tr("Имитатор прибора"));
    setWindowIcon(windows::AppIcon());

    auto* path = ValueLabel(this, kDevicePathId);
    path->setText(Tr::tr("Прибор отвечает на %1").arg(devicePath));

    // The world around the gauge.
    auto* world = new QGroupBox(Tr::tr("Условия на приборе"), this);
    weight_ = NumberBox(world, kWeightId, 0, kMaxGrams, 50, 1, gauge_.Weight(), Tr::tr(" г"));
    temperature_ = NumberBox(world, kTemperatureId, kMinCelsius, kMaxCelsius, 1, 1,
                             gauge_.Temperature(), QStringLiteral(" °C"));
    noise_ = NumberBox(world, kNoiseId, 0, kMaxNoiseGrams, 1, 1, gauge_.Noise(), Tr::tr(" г"));
    // The store holds tenths, so 15 shows as 1.5. The reverse, below, rounds 1.5 × 10 to 15 rather
    // than truncating, so binary error in the spin box value cannot drop a tenth.
    firmware_ = NumberBox(world, kFirmwareId, 0, kMaxFirmware, 0.1, 1,
                          gauge_.Store().image.identity.softwareRev / 10.0, QString());
    strainCode_ = ValueLabel(world, kStrainCodeId);
    tempCode_ = ValueLabel(world, kTempCodeId);

    auto* worldForm = new QFormLayout(world);
    worldForm->addRow(Tr::tr("Вес на тензодатчике:"), weight_);
    worldForm->addRow(Tr::tr("Температура:"), temperature_);
    worldForm->addRow(Tr::tr("Шум веса (СКО):"), noise_);
    worldForm->addRow(Tr::tr("Версия ПО прибора:"), firmware_);
    worldForm->addRow(Tr::tr("Код тензодатчика (без шума):"), strainCode_);
    worldForm->addRow(Tr::tr("Код температуры (без шума):"), tempCode_);

    // Weight and temperature change the codes, so the labels are refreshed. Noise is left out of
    // the shown codes, and the firmware version does not touch them.
    connect(weight_, &QDoubleSpinBox::valueChanged, this,
            [this](double grams)
            {
                gauge_.SetWeight(grams);
                ShowReadings();
            });
    connect(temperature_, &QDoubleSpinBox::valueChanged, this,
            [this](double celsius)
            {
                gauge_.SetTemperature(celsius);
                ShowReadings();
            });
    connect(noise_, &QDoubleSpinBox::valueChanged, this,
            [this](double grams) { gauge_.SetNoise(grams); });
    connect(firmware_, &QDoubleSpinBox::valueChanged, this,
            [this](double version)
            { gauge_.SetFirmwareVersion(static_cast<std::uint8_t>(std::lround(version * 10))); });

    // Faults of the line and of the gauge, each on until switched off.
    auto* faultBox = new QGroupBox(Tr::tr("Неисправности"), this);
    auto* faultGrid = new QGridLayout(faultBox);
    const std::vector<sim::GaugeFault> all = sim::AllGaugeFaults();
    // Two columns are filled top to bottom, with rows equal to half the count rounded up. For
    // example, 5 faults give 3 rows, and the fault at index 3 lands at row 0, column 1.
    const int rows = static_cast<int>((all.size() + 1) / 2);
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        const sim::GaugeFault fault = all[i];
        auto* check = new QCheckBox(FaultText(fault), faultBox);
        check->setObjectName(widgets::ControlName(FaultId(fault)));
        check->setToolTip(QString::fromUtf8(sim::GaugeFaultName(fault)));
        check->setChecked(gauge_.FaultActive(fault));
        // The fault stays on with the default scope until the box is unticked.
        connect(check, &QCheckBox::toggled, this,
                [this, fault](bool on) { gauge_.SetFault(fault, on); });
        faultGrid->addWidget(check, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
        faults_.push_back(check);
    }
    auto* clear = new QPushButton(Tr::tr("Снять все неисправности"), faultBox);
    clear->setObjectName(widgets::ControlName(kClearFaultsId));
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, &SimulatorWindow::ClearFaults);
    // The button sits in the row below the last fault row and spans both columns.
    faultGrid->addWidget(clear, rows, 0, 1, 2, Qt::AlignLeft);

    auto* top = new QVBoxLayout(this);
    top->addWidget(path);
    top->addWidget(world);
    top->addWidget(faultBox);
    top->addStretch(1);
    setLayout(top);

    ShowReadings();
}

QString SimulatorWindow::FaultText(sim::GaugeFault fault)
{
    switch (fault)
    {
    case sim::GaugeFault::WrongCheckByte:
        return Tr::tr("Неверный контрольный байт ответа");
    case sim::GaugeFault::FlippedBit:
        return Tr::tr("Искажённый бит в ответе");
    case sim::GaugeFault::DroppedReply:
        return Tr::tr("Ответ потерян (запрос выполнен)");
    case sim::GaugeFault::CutReply:
        return Tr::tr("Ответ оборван на середине");
    case sim::GaugeFault::Silence:
        return Tr::tr("Прибор молчит");
    case sim::GaugeFault::WrongBlockCrc:
        return Tr::tr("Неверная КС блока градуировки");
    case sim::GaugeFault::PointIndex40:
        return Tr::tr("Номер точки 40 в ответе");
    case sim::GaugeFault::FewPreambles:
        return Tr::tr("Мало преамбул в ответе (2)");
    case sim::GaugeFault::ManyPreambles:
        return Tr::tr("Много преамбул в ответе (24)");
    case sim::GaugeFault::BurstFrames:
        return Tr::tr("Пакетный кадр перед ответом");
    case sim::GaugeFault::DoubleReply:
        return Tr::tr("Ответ приходит дважды");
    case sim::GaugeFault::LateReply:
        return Tr::tr("Ответ запаздывает");
    case sim::GaugeFault::KeepsOldValues:
        return Tr::tr("Запись принята, но не сохранена");
    case sim::GaugeFault::WrongAddress:
        return Tr::tr("Ответ с чужим адресом");
    }
    // Reached for a fault the switch does not name; the fault's internal name, also used as its
    // tooltip, is shown instead.
    return QString::fromUtf8(sim::GaugeFaultName(fault));
}

void SimulatorWindow::ShowReadings()
{
    // Read back from the gauge instead of computed here, so the labels follow the gauge's own
    // model.
    const link::LiveReadings readings = gauge_.ReadingsNow();
    strainCode_->setText(QString::number(readings.strainCode, 'f', 1));
    tempCode_->setText(QString::number(readings.tempCode, 'f', 1));
}

void SimulatorWindow::ClearFaults()
{
    // Clears every fault in the gauge, including line noise and the forced response code, which
    // have no box here. After that the boxes only need unticking.
    gauge_.ClearFaults();
    for (QCheckBox* check : faults_)
    {
        const QSignalBlocker quiet(check); // the gauge is already clear
        check->setChecked(false);
    }
}

void SimulatorWindow::FollowModalWindows()
{
    // Calls after the first do nothing.
    if (following_)
        return;
    following_ = true;
    // Installed application-wide, so the Show and Hide events of every window pass through
    // eventFilter.
    qApp->installEventFilter(this);
    FollowTopModal();
}

bool SimulatorWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only the showing and hiding of other modal top-level windows matter here. Everything else
    // goes on unchanged, and no event is swallowed.
    if (type != QEvent::Show && type != QEvent::Hide)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget == this || !widget->isWindow() ||
        widget->windowModality() == Qt::NonModal)
        return QWidget::eventFilter(watched, event);

    // A modal window that goes away (a dialog ending, or being destroyed) must not take this
    // window with it: move out from under it at once.
    if (type == QEvent::Hide && parentWidget() == widget)
    {
        // The next active modal becomes the parent, unless it is the one going away or this
        // window; in that case the window becomes top-level again.
        QWidget* next = QApplication::activeModalWidget();
        MoveUnder(next != widget && next != this ? next : nullptr);
    }
    // followQueued_ limits several events in one turn to a single queued FollowTopModal call.
    if (!followQueued_)
    {
        // Looked at once the event is through: the modal stack has changed by then.
        followQueued_ = true;
        QTimer::singleShot(0, this, &SimulatorWindow::FollowTopModal);
    }
    return QWidget::eventFilter(watched, event);
}

void SimulatorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window may be shown, as ShowSimulatorBeside does, while a modal window is already up, so
    // the modal stack is checked again.
    if (following_ && !followQueued_)
    {
        followQueued_ = true;
        QTimer::singleShot(0, this, &SimulatorWindow::FollowTopModal);
    }
}

void SimulatorWindow::FollowTopModal()
{
    // Cleared first so that events arriving after this check can queue a new call. A null modal
    // makes the window top-level again; when this window is itself the active modal, it stays
    // where it is.
    followQueued_ = false;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != this)
        MoveUnder(modal);
}

void SimulatorWindow::MoveUnder(QWidget* owner)
{
    // Qt lets a modal window's child windows take input while it blocks every other window.
    if (parentWidget() == owner)
        return;
    // setParent hides the widget and replaces its flags, so its visibility, the window flag and
    // its geometry are saved and restored around the call.
    const bool shown = isVisible();
    const QRect place = geometry();
    setParent(owner, windowFlags() | Qt::Window);
    setGeometry(place);
    if (shown)
        show();
}

} // namespace dorvane::sim::ui
