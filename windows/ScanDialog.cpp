/*
 * Runs an address scan on a worker thread and shows its progress, the gauges found and notes on
 * the outcome until the user picks one. StartScan bumps a generation counter, clears the list and
 * result, and starts a jthread that runs AddressScan::Run. Each hook posts back to the dialog's
 * thread with a queued invokeMethod, and progress, found and finished reports are used only while
 * their generation is still current. OnFinished replaces the incremental result with the final one
 * and rebuilds the rows, keeping the selected address. StopWorker cancels and joins before a new
 * scan, a choice, a reject or destruction.
 */
#include "windows/ScanDialog.h"

#include "core/LinkTexts.h"
#include "link/PortAdvice.h"
#include "windows/AppIcon.h"
#include "windows/Tr.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <vector>

namespace dorvane::windows
{

namespace
{
// Column indexes of the list; the address column also carries the polling address as Qt::UserRole
// data, which Choose and OnFinished read back.
enum Column
{
    kAddressColumn,
    kIdColumn,
    kTagColumn,
    kMessageColumn,
};

// "0", "0 и 5", "0, 5 и 9".
QString AddressList(const std::vector<int>& addresses)
{
    // Joins with ", " and puts the translated " и " before the last item: for {0, 5, 9}, i = 1
    // adds ", " and i = 2 adds " и " because 3 equals the size. An empty vector gives "".
    QString text;
    for (std::size_t i = 0; i < addresses.size(); ++i)
    {
        if (i > 0)
            text += i + 1 == addresses.size() ? Tr::tr(" и ") : QStringLiteral(", ");
        text += QString::number(addresses[i]);
    }
    return text;
}

// The asked range as text: a count of 64 gives "0–63".
QString RangeText(int count)
{
    return QStringLiteral("0–%1").arg(count - 1);
}

// Not auto-default, so Enter presses only the button made default, which is choose_.
QPushButton* Button(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(widgets::ControlName(id));
    button->setAutoDefault(false);
    return button;
}
} // namespace

// Builds the widgets only; the first scan starts in showEvent, not here.
ScanDialog::ScanDialog(const QString& devicePath, QWidget* parent)
    : QDialog(parent), devicePath_(devicePath)
{
    setWindowTitle(Tr::tr("Поиск прибора"));
    setWindowIcon(AppIcon());

    auto* port = new QLabel(Tr::tr("Порт: %1").arg(devicePath), this);
    port->setTextInteractionFlags(Qt::TextSelectableByMouse);

    wideRange_ = new QCheckBox(Tr::tr("Искать на всех адресах 0–63 (дольше)"), this);
    wideRange_->setObjectName(widgets::ControlName(kWideRangeId));

    progressText_ = new QLabel(this);
    progressText_->setObjectName(widgets::ControlName(kProgressTextId));
    progressText_->setWordWrap(true);
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(widgets::ControlName(kProgressBarId));
    progressBar_->setTextVisible(false);
    // Matches the narrow range because the check box starts unchecked; StartScan sets the range
    // again for each scan.
    progressBar_->setRange(0, link::AddressScan::kNarrowLastAddress + 1);
    progressBar_->setValue(0);

    list_ = new QTreeWidget(this);
    list_->setObjectName(widgets::ControlName(kListId));
    list_->setColumnCount(4);
    list_->setHeaderLabels(
        {Tr::tr("Адрес"), Tr::tr("Длинный адрес"), Tr::tr("Метка"), Tr::tr("Сообщение")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAllColumnsShowFocus(true);
    QHeaderView* header = list_->header();
    header->setStretchLastSection(true);
    // The message column is left out so that it takes the remaining width as the stretched last
    // section.
    for (int column : {kAddressColumn, kIdColumn, kTagColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    notes_ = new QLabel(this);
    notes_->setObjectName(widgets::ControlName(kNotesId));
    notes_->setWordWrap(true);
    // Stays hidden until ShowNotes has at least one note.
    notes_->hide();

    search_ = Button(this, kSearchId, Tr::tr("Искать"));
    stop_ = Button(this, kStopId, Tr::tr("Отмена"));
    choose_ = Button(this, kChooseId, Tr::tr("Выбрать"));
    choose_->setDefault(true);
    close_ = Button(this, kCloseId, Tr::tr("Закрыть"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(search_);
    buttons->addWidget(stop_);
    buttons->addStretch(1);
    buttons->addWidget(choose_);
    buttons->addWidget(close_);

    auto* top = new QVBoxLayout(this);
    top->addWidget(port);
    top->addWidget(wideRange_);
    top->addWidget(progressText_);
    top->addWidget(progressBar_);
    top->addWidget(list_, 1);
    top->addWidget(notes_);
    top->addLayout(buttons);

    connect(search_, &QPushButton::clicked, this, &ScanDialog::StartScan);
    connect(stop_, &QPushButton::clicked, this, &ScanDialog::CancelScan);
    // currentItem() is null when nothing is selected, and Choose then does nothing.
    connect(choose_, &QPushButton::clicked, this, [this] { Choose(list_->currentItem()); });
    connect(close_, &QPushButton::clicked, this, &ScanDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { Choose(item); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &ScanDialog::UpdateButtons);

    resize(640, 380);
    // Starts with scanning_ false and an empty list: Search is enabled, Stop and Choose are
    // disabled.
    UpdateButtons();
}

ScanDialog::~ScanDialog()
{
    // Joins the thread before the members go, because its hooks capture this.
    StopWorker();
}

void ScanDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // started_ makes only the first show start a scan; hiding and showing again does not restart
    // it.
    if (!started_)
    {
        started_ = true;
        StartScan();
    }
}

void ScanDialog::reject()
{
    // Esc and "Закрыть" end the scan and wait for its thread before the dialog closes.
    StopWorker();
    QDialog::reject();
}

std::optional<std::uint8_t> ScanDialog::ChosenAddress() const
{
    if (!chosen_)
        return std::nullopt;
    return chosen_->pollingAddress;
}

// Both the scan's Cancel and the jthread's stop token are signalled before join blocks until Run
// returns; then the scan object is released.
void ScanDialog::StopWorker()
{
    if (scan_)
        scan_->Cancel();
    if (worker_.joinable())
    {
        worker_.request_stop();
        worker_.join();
    }
    scan_.reset();
    scanning_ = false;
}

void ScanDialog::StartScan()
{
    StopWorker();
    // Each hook captures this value; the increment happens before the new thread exists, so
    // reports still queued from an earlier scan compare unequal and are dropped.
    const unsigned generation = ++generation_;
    const int last = wideRange_->isChecked() ? link::AddressScan::kWideLastAddress
                                             : link::AddressScan::kNarrowLastAddress;
    result_ = {};
    // Set at once so LastResult reports the range even before the scan ends.
    result_.addressCount = last + 1;
    chosen_.reset();
    list_->clear();
    notes_->clear();
    notes_->hide();
    progressBar_->setRange(0, last + 1);
    progressBar_->setValue(0);
    progressText_->setText(Tr::tr("Адрес 1 из %1").arg(last + 1));
    scanning_ = true;
    UpdateButtons();

    // The lambda holds its own reference, so the scan lives as long as the thread needs it.
    auto scan = std::make_shared<link::AddressScan>();
    scan_ = scan;
    // Converted here, on the dialog's thread, and copied into the lambda, so the worker never
    // reads the QString member.
    const std::string path = devicePath_.toStdString();
    // Every report goes to the dialog's thread; the dialog joins this thread before it dies.
    worker_ = std::jthread(
        [this, scan, path, last, generation](std::stop_token stop)
        {
            link::AddressScan::Hooks hooks;
            hooks.progress = [this, generation](int n, int count)
            {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, n, count]
                    {
                        if (generation == generation_)
                            OnProgress(n, count);
                    },
                    Qt::QueuedConnection);
            };
            // Frame lines carry no generation check: every scan's frames reach frameLogged.
            hooks.log = [this](const link::LinkEvent& event)
            {
                const QString text = QString::fromStdString(core::LinkLogLine(event));
                QMetaObject::invokeMethod(
                    this, [this, text] { emit frameLogged(text); }, Qt::QueuedConnection);
            };
            hooks.found = [this, generation](const link::FoundGauge& gauge)
            {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, gauge]
                    {
                        if (generation == generation_)
                            OnFound(gauge);
                    },
                    Qt::QueuedConnection);
            };
            // Blocks until every address is asked, the scan is cancelled or the port fails.
            const link::ScanResult result = scan->Run(path, last, hooks, stop);
            QMetaObject::invokeMethod(
                this,
                [this, generation, result]
                {
                    if (generation == generation_)
                        OnFinished(result);
                },
                Qt::QueuedConnection);
        });
}

// Only asks the scan to stop: scanning_ stays true and the buttons stay as they are until
// OnFinished arrives with a cancelled result.
void ScanDialog::CancelScan()
{
    if (scan_)
        scan_->Cancel(); // the scan's end arrives as its result
}

void ScanDialog::OnProgress(int n, int count)
{
    progressText_->setText(Tr::tr("Адрес %1 из %2").arg(n).arg(count));
    progressBar_->setRange(0, count);
    // n counts from 1 for the address being asked, so n - 1 addresses are done: n = 1 with count
    // 16 shows "Адрес 1 из 16" and an empty bar.
    progressBar_->setValue(n - 1);
}

void ScanDialog::OnFound(const link::FoundGauge& gauge)
{
    // Appended so that Choose can find gauges during a running scan; OnFinished replaces the whole
    // list with the final result.
    result_.gauges.push_back(gauge);
    AddRow(gauge);
    UpdateButtons();
}

void ScanDialog::AddRow(const link::FoundGauge& gauge)
{
    auto* item = new QTreeWidgetItem(list_);
    item->setText(kAddressColumn, QString::number(gauge.pollingAddress));
    item->setData(kAddressColumn, Qt::UserRole, static_cast<int>(gauge.pollingAddress));
    item->setTextAlignment(kAddressColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(kIdColumn, QString::fromStdString(link::LongAddressText(gauge.longAddress)));
    item->setText(kTagColumn,
                  gauge.tag ? QString::fromStdString(*gauge.tag) : Tr::tr("(не прочитан)"));
    item->setText(kMessageColumn, gauge.message ? QString::fromStdString(*gauge.message)
                                                : Tr::tr("(не прочитано)"));
    // The first gauge found becomes current, which enables Choose.
    if (list_->topLevelItemCount() == 1)
        list_->setCurrentItem(item);
}

void ScanDialog::OnFinished(const link::ScanResult& result)
{
    // Move-assigning an empty jthread requests stop on the old thread and joins it; the thread
    // posted this result as its last step, so it only has to return.
    worker_ = {}; // the thread has ended its work: joined here, at once
    scan_.reset();
    scanning_ = false;

    // The result is complete: each gauge now names every other address of its long address.
    const int selected = list_->currentItem()
                             ? list_->currentItem()->data(kAddressColumn, Qt::UserRole).toInt()
                             : -1;
    result_ = result;
    list_->clear();
    for (const link::FoundGauge& gauge : result_.gauges)
    {
        AddRow(gauge);
        if (gauge.pollingAddress == selected)
            list_->setCurrentItem(list_->topLevelItem(list_->topLevelItemCount() - 1));
    }

    // The outcome is chosen in this order: port failed before any address, port failed mid-scan,
    // cancelled, nothing found, found. With 5 addresses asked before a failure, the message names
    // address 4, the last one asked.
    const int count = result_.addressCount;
    progressBar_->setRange(0, count);
    progressBar_->setValue(result_.addressesAsked);
    QString outcome;
    if (result_.portError.Failed() && result_.addressesAsked == 0)
        outcome = Tr::tr("Поиск не начат: %1").arg(core::PortErrorText(result_.portError));
    else if (result_.portError.Failed())
        outcome = Tr::tr("Поиск прерван на адресе %1: %2")
                      .arg(result_.addressesAsked - 1)
                      .arg(core::PortErrorText(result_.portError));
    else if (result_.cancelled)
        outcome = Tr::tr("Поиск остановлен: опрошено адресов %1 из %2.")
                      .arg(result_.addressesAsked)
                      .arg(count);
    else if (result_.gauges.empty())
        outcome = Tr::tr("Прибор не найден на адресах %1.").arg(RangeText(count));
    else
        outcome = Tr::tr("Найдено приборов: %1 (адреса %2).")
                      .arg(result_.gauges.size())
                      .arg(RangeText(count));
    progressText_->setText(outcome);
    ShowNotes();
    UpdateButtons();
    emit scanFinished();
}

// Groups gauges that report other addresses with the same long address, keeping first-seen order
// in order because the map sorts by the address bytes. Gauges at 0 and 5 sharing one long address
// give one note "... на адресах 0 и 5".
void ScanDialog::ShowNotes()
{
    QStringList notes;
    // One note for each long address found at more than one polling address.
    std::map<std::array<std::uint8_t, 5>, std::vector<int>> addressesOf;
    std::vector<std::array<std::uint8_t, 5>> order;
    for (const link::FoundGauge& gauge : result_.gauges)
    {
        if (gauge.sameLongAddressAt.empty())
            continue;
        auto& addresses = addressesOf[gauge.longAddress];
        if (addresses.empty())
            order.push_back(gauge.longAddress);
        addresses.push_back(gauge.pollingAddress);
    }
    for (const auto& longAddress : order)
        notes << Tr::tr("Прибор %1 отвечает на адресах %2: это один прибор или приборы "
                        "с одинаковым длинным адресом.")
                     .arg(QString::fromStdString(link::LongAddressText(longAddress)),
                          AddressList(addressesOf[longAddress]));
    if (!result_.unidentified.empty())
    {
        // Copied into a vector of int for AddressList; one address takes the singular sentence,
        // more take the plural.
        const std::vector<int> addresses(result_.unidentified.begin(), result_.unidentified.end());
        notes << (addresses.size() == 1
                      ? Tr::tr("На адресе %1 ответ искажён или отклонён: прибор не "
                               "опознан.")
                      : Tr::tr("На адресах %1 ответы искажены или отклонены: приборы не "
                               "опознаны."))
                     .arg(AddressList(addresses));
    }
    // Another program holding the port: who, where /proc shows it, and what to do.
    if (result_.portError.Failed())
    {
        // Asked only when the port failed; an empty advice text adds no note.
        const link::PortAdvice advice =
            link::AdviseOnPortError(result_.portError, devicePath_.toStdString());
        if (!advice.text.empty())
            notes << core::PortAdviceText(advice.text);
    }
    notes_->setText(notes.join(QLatin1Char('\n')));
    notes_->setHidden(notes.isEmpty());
}

// The range box is locked during a scan because StartScan fixes the range when it starts.
void ScanDialog::UpdateButtons()
{
    search_->setEnabled(!scanning_);
    stop_->setEnabled(scanning_);
    wideRange_->setEnabled(!scanning_);
    choose_->setEnabled(list_->currentItem() != nullptr);
}

// Ends the scan before accepting, so the caller can reopen the port as soon as exec returns. If no
// gauge in result_ has this address, the dialog stays open; with several matches the last one is
// kept.
void ScanDialog::Choose(QTreeWidgetItem* item)
{
    if (item == nullptr)
        return;
    const int address = item->data(kAddressColumn, Qt::UserRole).toInt();
    StopWorker();
    for (const link::FoundGauge& gauge : result_.gauges)
        if (gauge.pollingAddress == address)
            chosen_ = gauge;
    if (chosen_)
        accept();
}

} // namespace dorvane::windows
