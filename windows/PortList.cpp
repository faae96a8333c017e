#include "windows/PortList.h"

#include "core/LinkTexts.h"
#include "link/PortAdvice.h"
#include "link/PortNames.h"
#include "windows/Tr.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cerrno>

namespace dorvane::windows
{

std::vector<QString> SystemSerialDevices()
{
    std::vector<QString> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices.push_back(info.systemLocation());
    return devices;
}

std::vector<PortEntry> PortEntries(const std::vector<QString>& devices,
                                   const std::map<std::string, std::string>& byIdNames)
{
    std::vector<PortEntry> entries;
    for (const QString& path : devices)
    {
        const std::optional<std::uint32_t> number =
            link::PortNumberForDevicePath(path.toStdString());
        if (!number || *number == 0)
            continue;
        const bool known = std::any_of(entries.begin(), entries.end(),
                                       [&](const PortEntry& e) { return e.number == *number; });
        if (known)
            continue;
        const auto name = byIdNames.find(link::ResolveDeviceLinks(path.toStdString()));
        entries.push_back(
            {path, *number,
             name == byIdNames.end() ? QString() : QString::fromStdString(name->second)});
    }
    // As text, the way a sorted list keeps its entries.
    std::sort(entries.begin(), entries.end(),
              [](const PortEntry& a, const PortEntry& b)
              { return QString::compare(a.path, b.path, Qt::CaseSensitive) < 0; });
    return entries;
}

QString PortLabel(const QString& path, const QString& byIdName)
{
    return byIdName.isEmpty() ? path : QStringLiteral("%1 (%2)").arg(path, byIdName);
}

namespace
{
// The drop-down list shows each path with its by-id name; the items keep the path as text.
class PortItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = PortLabel(option->text, index.data(PortList::kByIdNameRole).toString());
    }
};
} // namespace

PortList::PortList(SerialDeviceLister lister, QWidget* parent)
    : QComboBox(parent), lister_(std::move(lister)),
      byIdFolder_(QString::fromUtf8(link::kSerialByIdFolder))
{
    setEditable(true);
    setItemDelegate(new PortItemDelegate(this));
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(30);
    connect(this, &QComboBox::activated, this,
            [this](int index)
            {
                if (index >= 0)
                    emit portChosen(itemData(index).toUInt());
            });
    // The combo box selects a typed text that matches an entry itself (and reports it as
    // activated); a text that matches none is ours.
    connect(lineEdit(), &QLineEdit::returnPressed, this, &PortList::OnReturnPressed);
}

void PortList::Fill(std::uint32_t selectedNumber)
{
    const QString typed = currentIndex() < 0 ? currentText() : QString();
    const std::vector<PortEntry> entries =
        PortEntries(lister_ ? lister_() : std::vector<QString>{},
                    link::SerialByIdNames(byIdFolder_.toStdString()));
    const QSignalBlocker quiet(this);
    clear();
    for (const PortEntry& entry : entries)
    {
        addItem(entry.path, QVariant::fromValue(entry.number));
        setItemData(count() - 1, entry.byIdName, kByIdNameRole);
        if (!entry.byIdName.isEmpty())
            setItemData(count() - 1, entry.byIdName, Qt::ToolTipRole);
    }
    SelectNumber(selectedNumber, typed);
}

void PortList::SelectNumber(std::uint32_t number, const QString& editText)
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(number == 0 ? -1 : findData(QVariant::fromValue(number)));
    if (currentIndex() < 0)
        setEditText(editText);
}

std::uint32_t PortList::SelectedNumber() const
{
    return currentIndex() < 0 ? 0 : currentData().toUInt();
}

void PortList::showPopup()
{
    // Adapters come and go: the list is read again each time it opens.
    Fill(SelectedNumber());
    // Wide enough for the longest by-id name; never narrower than the box.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth());
    QComboBox::showPopup();
}

void PortList::OnReturnPressed()
{
    const QString text = currentText().trimmed();
    if (text.isEmpty() || findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    emit pathTyped(text);
}

PortErrorTexts PortErrorAdviceTexts(const link::PortError& lastPortError,
                                    const QString& devicePath, const std::string& procRoot)
{
    const link::PortError& e = lastPortError;
    if (!e.Failed())
        return {};
    auto same = [](const QString& text) { return PortErrorTexts{text, text}; };
    if (e.kind == link::PortErrorKind::NoDevice || e.kind == link::PortErrorKind::NoPath)
        return same(Tr::tr("Порт не выбран: выберите порт модема в списке."));
    // Who holds the port (any busy port has advice), or may have taken the adapter: named from
    // /proc, with the remedy; a port refused for permission: the group to join. The client
    // says the same from the same rule.
    const link::PortAdvice advice =
        link::AdviseOnPortError(e, devicePath.toStdString(), procRoot);
    if (!advice.text.empty())
    {
        QString strip = core::PortAdviceText(advice.summary);
        if (advice.summary != advice.text)
            strip += Tr::tr(" Подробнее — в подсказке к этой строке.");
        return {strip, core::PortAdviceText(advice.text)};
    }
    if (e.error == ENOENT || e.error == ENXIO || e.error == ENODEV ||
        e.kind == link::PortErrorKind::Disconnected)
        return same(Tr::tr("Нет такого устройства: модем не подключён или получил другое "
                                 "имя; проверьте кабель и список портов."));
    return same(Tr::tr("Порт не открывается: %1").arg(core::PortErrorText(e)));
}

QString PortErrorAdvice(const link::PortError& lastPortError, const QString& devicePath,
                        const std::string& procRoot)
{
    return PortErrorAdviceTexts(lastPortError, devicePath, procRoot).strip;
}

} // namespace dorvane::windows
