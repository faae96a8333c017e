// The port list: which devices it offers, in what order, which one it selects, and what a
// typed path does; and the plain advice shown when the port will not open.

#include "support/QtTestSupport.h"

#include "windows/PortList.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::test;
using namespace dorvane::windows;

namespace
{

// Pairs each item's text with the number in its item data, in list order, so a whole list is
// checked in one comparison. An item without data reads as 0 through toUInt.
std::vector<std::pair<QString, std::uint32_t>> Items(const QComboBox& list)
{
    std::vector<std::pair<QString, std::uint32_t>> items;
    for (int i = 0; i < list.count(); ++i)
        items.emplace_back(list.itemText(i), list.itemData(i).toUInt());
    return items;
}

} // namespace

// Three rules show here: the duplicate ttyS1 appears once; /dev/pts/3 and /dev/ttyGS0 get no
// number and are dropped; order is plain text order, so ttyS10 sorts before ttyS9. The expected
// numbers follow ttySn to n+1, ttyUSBn to 1001+n and ttyACMn to 2001+n, so ttyACM2 gives 2003.
TEST(PortEntries, NumberedDevicesSortedAsTextEachOnce)
{
    const std::vector<PortEntry> entries =
        PortEntries({"/dev/ttyS1", "/dev/ttyS0", "/dev/ttyS9", "/dev/pts/3", "/dev/ttyUSB0",
                     "/dev/ttyS10", "/dev/ttyS1", "/dev/ttyGS0", "/dev/ttyACM2"});
    const std::vector<PortEntry> want = {{"/dev/ttyACM2", 2003}, {"/dev/ttyS0", 1},
                                         {"/dev/ttyS1", 2},      {"/dev/ttyS10", 11},
                                         {"/dev/ttyS9", 10},     {"/dev/ttyUSB0", 1001}};
    EXPECT_EQ(entries, want);
}

// The application object comes before the list.
struct WithApp
{
    WithApp() { TestApp(); }
};

// Base classes are built before members, so WithApp's constructor runs TestApp before the PortList
// member is constructed.
class PortListWidget : public ::testing::Test, private WithApp
{
protected:
    // No by-id names unless a test makes some: the machine's own adapters stay out.
    PortListWidget() : list([this] { return devices; })
    {
        // A folder that cannot exist makes every entry's by-id name empty.
        list.SetByIdFolder(QStringLiteral("/nonexistent/serial/by-id"));
    }

    // The list reads this vector through the lambda each time it fills, so a test can assign new
    // devices and reopen the drop-down. The vector is deliberately unsorted.
    std::vector<QString> devices = {"/dev/ttyS1", "/dev/ttyS0", "/dev/ttyS9", "/dev/ttyUSB0"};
    PortList list;
};

// Every case refills the same list. Numbers 2 and 1001 select ttyS1 and ttyUSB0. Numbers 5 and 0
// match no device, so nothing is current and SelectedNumber gives 0.
TEST_F(PortListWidget, SelectsTheSavedNumberOrNothing)
{
    struct Case
    {
        std::uint32_t saved;
        QString shown; // "" when nothing is selected
    };
    for (const Case& c :
         {Case{2, "/dev/ttyS1"}, Case{1001, "/dev/ttyUSB0"}, Case{5, ""}, Case{0, ""}})
    {
        SCOPED_TRACE(c.saved);
        list.Fill(c.saved);
        EXPECT_EQ(list.SelectedNumber(), c.shown.isEmpty() ? 0u : c.saved);
        // Qt reports currentIndex as -1 when no item is current.
        EXPECT_EQ(list.currentIndex() >= 0, !c.shown.isEmpty());
        EXPECT_EQ(list.currentText(), c.shown);
    }
    // After four fills the list still holds each device once, so a fill replaces the items rather
    // than adding to them.
    EXPECT_EQ(
        Items(list),
        (std::vector<std::pair<QString, std::uint32_t>>{
            {"/dev/ttyS0", 1}, {"/dev/ttyS1", 2}, {"/dev/ttyS9", 10}, {"/dev/ttyUSB0", 1001}}));
}

// Fill(10) selects ttyS9. Showing the popup rereads the devices. Number 10 is still present, so
// the choice survives without emitting portChosen; once ttyS9 is gone the selection drops to 0.
TEST_F(PortListWidget, DroppingDownReadsTheDevicesAgainAndKeepsTheChoice)
{
    QSignalSpy chosen(&list, &PortList::portChosen);
    list.Fill(10);
    devices = {"/dev/ttyS9", "/dev/ttyACM0"};
    list.showPopup();
    list.hidePopup();
    EXPECT_EQ(Items(list), (std::vector<std::pair<QString, std::uint32_t>>{{"/dev/ttyACM0", 2001},
                                                                           {"/dev/ttyS9", 10}}));
    EXPECT_EQ(list.SelectedNumber(), 10u);
    EXPECT_EQ(chosen.count(), 0) << "reading the list again is no choice of the user's";

    devices = {"/dev/ttyACM0"}; // the chosen adapter was unplugged
    list.showPopup();
    list.hidePopup();
    EXPECT_EQ(list.SelectedNumber(), 0u);
}

TEST_F(PortListWidget, EnterOnATypedPath)
{
    list.Fill(0);
    QSignalSpy typed(&list, &PortList::pathTyped);
    QSignalSpy chosen(&list, &PortList::portChosen);

    // Clearing first makes the typed text exactly the path, whatever the edit held before.
    list.lineEdit()->clear();
    QTest::keyClicks(&list, "/dev/pts/7");
    QTest::keyClick(&list, Qt::Key_Return); // as the focused list gets it
    // /dev/pts/7 is not a listed device, so Enter emits pathTyped with the text and no portChosen.
    ASSERT_EQ(typed.count(), 1);
    EXPECT_EQ(typed.at(0).at(0).toString(), "/dev/pts/7");
    EXPECT_EQ(chosen.count(), 0);

    list.lineEdit()->clear();
    QTest::keyClicks(&list, "/dev/ttyS1");
    QTest::keyClick(&list, Qt::Key_Return); // as the focused list gets it
    EXPECT_EQ(typed.count(), 1) << "a listed device is a choice from the list";
    ASSERT_EQ(chosen.count(), 1);
    // The typed /dev/ttyS1 matches a listed item, so Enter emits portChosen with its number 2
    // instead of pathTyped.
    EXPECT_EQ(chosen.at(0).at(0).toUInt(), 2u);
}

// A USB adapter with a by-id name shows it beside its path in the drop-down list; the item's
// text, the choice and the number rule stay the path's.
TEST_F(PortListWidget, UsbAdaptersShowTheirByIdNames)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString byId = folder.filePath("by-id");
    QDir().mkpath(byId);
    const QString name = "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    // The link's name is the by-id entry and /dev/ttyUSB0 its target; the list maps the entry back
    // to the path it points at.
    ASSERT_TRUE(QFile::link("/dev/ttyUSB0", QDir(byId).filePath(name)));
    list.SetByIdFolder(byId);
    list.Fill(1001);
    list.showPopup();

    ASSERT_EQ(list.count(), 4);
    // The item is found by its number, 1001, not by its text.
    const int usb = list.findData(QVariant::fromValue(1001u));
    EXPECT_EQ(list.itemText(usb), "/dev/ttyUSB0");
    // The by-id name lives in a role of its own and in the tooltip, while the item text stays the
    // bare path.
    EXPECT_EQ(list.itemData(usb, PortList::kByIdNameRole).toString(), name);
    EXPECT_EQ(list.itemData(usb, Qt::ToolTipRole).toString(), name);
    EXPECT_EQ(list.itemData(list.findText("/dev/ttyS0"), PortList::kByIdNameRole).toString(), "");
    EXPECT_EQ(list.currentText(), "/dev/ttyUSB0");
    EXPECT_EQ(list.SelectedNumber(), 1001u);
    EXPECT_GE(list.view()->width(),
              list.view()->fontMetrics().horizontalAdvance(PortLabel("/dev/ttyUSB0", name)))
        << "the drop-down list is wide enough for the name";
    SaveShot(list.view()->window(), "PortList_by_id");
    list.hidePopup();

    EXPECT_EQ(PortLabel("/dev/ttyUSB0", name), "/dev/ttyUSB0 (" + name + ")");
    EXPECT_EQ(PortLabel("/dev/ttyS0", ""), "/dev/ttyS0");
    // The second argument maps a device path to its by-id name. A path absent from the map gets an
    // empty name, as ttyS0 does here.
    const std::vector<PortEntry> entries =
        PortEntries({"/dev/ttyUSB0", "/dev/ttyS0"}, {{"/dev/ttyUSB0", name.toStdString()}});
    EXPECT_EQ(entries,
              (std::vector<PortEntry>{{"/dev/ttyS0", 1, ""}, {"/dev/ttyUSB0", 1001, name}}));
}

// Each case lists the fragments the advice must contain. A default PortError must give empty
// advice, and both ENOENT and ENODEV lead to the same message.
TEST(PortErrorAdvice, SaysWhyAndWhatToDo)
{
    struct Case
    {
        PortError error;
        std::vector<const char*> says; // no error: no advice at all
    };
    const std::string device = "/dev/ttyUSB0";
    const Case cases[] = {
        {{}, {}},
        {{PortErrorKind::Open, device, EACCES}, {"Нет доступа", "dialout", "usermod"}},
        {{PortErrorKind::Busy, device, 0}, {"занят другой программой", "закройте"}},
        {{PortErrorKind::Open, device, ENOENT}, {"Нет такого устройства"}},
        {{PortErrorKind::Open, device, ENODEV}, {"Нет такого устройства"}},
        {{PortErrorKind::NoDevice, {}, 0}, {"выберите порт"}},
        {{PortErrorKind::NotSerial, device, ENOTTY}, {"не является последовательным портом"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        const QString advice = PortErrorAdvice(c.error, "/nonexistent/tty");
        // An empty fragment list demands empty advice; otherwise any advice passes as long as
        // every fragment appears.
        EXPECT_EQ(advice.isEmpty(), c.says.empty());
        for (const char* part : c.says)
            EXPECT_TRUE(advice.contains(QString::fromUtf8(part))) << advice.toStdString();
    }
}
