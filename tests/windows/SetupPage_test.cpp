// The identification and setup pages on their own: what a fill shows for read and unread
// parts, what the user may change, and what the page's buttons accept.

#include "support/QtTestSupport.h"

#include "link/Encodings.h"
#include "sim/GaugeStore.h"
#include "widgets/ControlIds.h"
#include "windows/IdentPage.h"
#include "windows/SetupPage.h"
#include "windows/Tr.h"

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::test;
using namespace dorvane::widgets;
using namespace dorvane::windows;

namespace
{

// Marks the four parts used here as read, so Fill treats identity, message, tag/descriptor/date
// and final assembly number as known and shows them.
ImageParts AllRead()
{
    ImageParts read;
    read.identity = read.message = read.tagDescriptorDate = read.finalAssemblyNumber = true;
    return read;
}

// Finds the page's line edit with the given control id; every per-field check below goes through
// it.
QLineEdit* Field(QWidget* page, int id)
{
    return FindControl<QLineEdit>(page, id);
}

// Types each character as a key press carrying it (Cyrillic included).
void Type(QWidget* field, const QString& text)
{
    // Keys are sent instead of calling setText, so the field's own input handling acts on each
    // character, which the message test depends on.
    for (QChar c : text)
    {
        // Key_unknown with the character as the event's text: the field takes the text, so
        // characters with no key code of their own still arrive.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

} // namespace

class Pages : public ::testing::Test
{
protected:
    Pages()
    {
        TestApp();
        // Each test starts from the store's initial image, with a known message, date and three
        // device id bytes set over it.
        image = InitialGaugeStore().image;
        SetPackedText(image.message, kMessageBytes, "TANK 7");
        image.date = MakeHartDate(5, 3, 2025);
        // Chosen so the shown form is checked for lowercase hex, a kept leading zero (0x0C as
        // "0c") and the top byte value, joined by single spaces: "ab 0c ff".
        image.identity.deviceId[0] = 0xAB;
        image.identity.deviceId[1] = 0x0C;
        image.identity.deviceId[2] = 0xFF;
    }

    // The image each test fills the pages from; a test may change it between Fills.
    DeviceImage image;
};

TEST_F(Pages, FillShowsOnlyWhatWasRead)
{
    IdentPage identify;
    SetupPage setup;
    // The message field shows the stored text padded with spaces to 32 characters: "TANK 7" and 26
    // spaces.
    const QString message = QStringLiteral("TANK 7").leftJustified(32, ' ');
    // Computed from the image, so the expected text follows whatever the initial store holds.
    const QString number = QString::number(FinalAssemblyNumberValue(image));

    // The third argument is the address the address fields show, here 5 on both pages.
    identify.Fill(image, AllRead(), 5);
    setup.Fill(image, AllRead(), 5);
    const std::vector<std::pair<int, QString>> shown = {{IdentPage::kAddressId, "5"},
                                                        {IdentPage::kDeviceIdId, "ab 0c ff"},
                                                        {IdentPage::kMessageId, message},
                                                        {IdentPage::kDateId, "5.03.2025"},
                                                        {IdentPage::kAssemblyNumberId, number}};
    for (const auto& [id, text] : shown)
        EXPECT_EQ(identify.FieldText(id), text) << id;
    EXPECT_EQ(setup.FieldText(SetupPage::kNewAddressId), "5");
    EXPECT_EQ(setup.FieldText(SetupPage::kDeviceIdId), "ab 0c ff");
    EXPECT_EQ(setup.FieldText(SetupPage::kMessageId), message);
    EXPECT_EQ(setup.FieldText(SetupPage::kAssemblyNumberId), number);
    // The setup page's date is a date editor, checked as a QDate; its text has a two-digit day,
    // "05.03.2025", where the identification page shows "5.03.2025".
    EXPECT_EQ(setup.DateField()->date(), QDate(2025, 3, 5));
    EXPECT_EQ(setup.FieldText(SetupPage::kDateId), "05.03.2025");

    // Nothing read in this connection: only the address, which is the link's own.
    identify.Fill(image, ImageParts{}, 2);
    setup.Fill(image, ImageParts{}, 2);
    for (int id : IdentPage::kFieldIds)
        EXPECT_EQ(identify.FieldText(id), id == IdentPage::kAddressId ? "2" : "") << id;
    for (int id : {SetupPage::kDeviceIdId, SetupPage::kMessageId, SetupPage::kDescriptorId,
                   SetupPage::kTagId, SetupPage::kAssemblyNumberId})
        EXPECT_EQ(setup.FieldText(id), "") << id;
    // The setup page's text fields are emptied, but its date field shows kNotReadText for a date
    // that was not read.
    EXPECT_EQ(setup.FieldText(SetupPage::kDateId), QString::fromUtf8(kNotReadText));

    // Clear empties the address as well, unlike a Fill with nothing read.
    identify.Clear();
    for (int id : IdentPage::kFieldIds)
        EXPECT_EQ(identify.FieldText(id), "") << id;
}

TEST_F(Pages, ADateNotInTheCalendarIsShownAsReadAndFlagged)
{
    IdentPage identify;
    QLineEdit* date = Field(&identify, IdentPage::kDateId);
    const QString flag = dorvane::windows::Tr::tr(IdentPage::kDateNotInCalendarText);

    // Day 32 and month 13 are out of range, so no calendar date exists; the field still shows the
    // stored digits and marks them with the tooltip and the flag colour.
    image.date = MakeHartDate(32, 13, 2155);
    identify.Fill(image, AllRead(), 0);
    EXPECT_EQ(date->text(), "32.13.2155");
    EXPECT_EQ(date->toolTip(), flag);
    EXPECT_EQ(date->palette().color(QPalette::Text), IdentPage::kFlagColor);

    // The next gauge's date is a real one, and an emptied page carries no flag.
    image.date = MakeHartDate(29, 2, 2024);
    // 2024 is a leap year, so 29 February is real; this Fill must remove the tooltip and colour
    // the previous Fill left.
    identify.Fill(image, AllRead(), 0);
    EXPECT_EQ(date->text(), "29.02.2024");
    EXPECT_TRUE(date->toolTip().isEmpty());
    EXPECT_NE(date->palette().color(QPalette::Text), IdentPage::kFlagColor);

    // 2023 is not a leap year, so 29 February is flagged again; Clear then takes the tooltip away.
    image.date = MakeHartDate(29, 2, 2023);
    identify.Fill(image, AllRead(), 0);
    EXPECT_EQ(date->toolTip(), flag);
    identify.Clear();
    EXPECT_TRUE(date->toolTip().isEmpty());
}

TEST_F(Pages, OnlyAddressAndMessageCanBeChanged)
{
    IdentPage identify;
    SetupPage setup;
    // Every identification field is read-only; on the setup page only the new address and the
    // message may be edited, and the date editor is read-only too.
    for (int id : IdentPage::kFieldIds)
        EXPECT_TRUE(Field(&identify, id)->isReadOnly()) << id;
    for (int id : {SetupPage::kDeviceIdId, SetupPage::kDescriptorId, SetupPage::kTagId,
                   SetupPage::kAssemblyNumberId})
        EXPECT_TRUE(Field(&setup, id)->isReadOnly()) << id;
    EXPECT_TRUE(setup.DateField()->isReadOnly());
    EXPECT_FALSE(Field(&setup, SetupPage::kNewAddressId)->isReadOnly());
    EXPECT_FALSE(Field(&setup, SetupPage::kMessageId)->isReadOnly());
}

TEST_F(Pages, MessageTakesOnlyWhatPackedAsciiHolds)
{
    SetupPage setup;
    QLineEdit* message = Field(&setup, SetupPage::kMessageId);
    // Traced: lowercase letters come out uppercase; space, digit, '_' and '@' stay; '{', 'Ж', '~'
    // and '`' are dropped, giving "TANK 7_@".
    Type(message, QString::fromUtf8("tank{ Ж7_~`@"));
    EXPECT_EQ(message->text(), "TANK 7_@");
    message->clear();
    // Forty typed characters stop at 32, each one uppercased.
    Type(message, QString(40, 'a'));
    EXPECT_EQ(message->text(), QString(32, 'A'));
}

TEST_F(Pages, SetAddressAcceptsZeroToSixtyThree)
{
    SetupPage setup;
    QSignalSpy requested(&setup, &SetupPage::addressRequested);
    // Spied as well, so the address cases can be shown to emit no message request.
    QSignalSpy written(&setup, &SetupPage::messageRequested);
    struct Case
    {
        const char* typed;
        int address;         // -1: refused
        const char* refusal; // the message when refused
    };
    const char* const range = "Введите целое число от 0 до 63.";
    const char* const integer = "Введите целое число.";
    // Only a whole integer is an address: "12abc" and "1 5" are not 12 and 1.
    const Case cases[] = {{"63", 63, nullptr},    {"0", 0, nullptr},    {" 7\t", 7, nullptr},
                          {"64", -1, range},      {"-1", -1, range},    {"", -1, integer},
                          {"12abc", -1, integer}, {"1 5", -1, integer}, {"2.0", -1, integer}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Cleared for each case, so the count belongs to this click alone.
        requested.clear();
        Field(&setup, SetupPage::kNewAddressId)->setText(c.typed);
        // Made before the click so the refusal box is caught; seen lists the boxes met during this
        // case.
        MessageBoxAnswerer answerer;
        FindControl<QPushButton>(&setup, SetupPage::kSetAddressId)->click();
        // " 7\t" is taken as 7 with its blanks dropped; "64" and "-1" are whole numbers out of
        // range; "", "12abc", "1 5" and "2.0" are not whole integers at all.
        if (c.address < 0)
        {
            EXPECT_EQ(requested.count(), 0);
            ASSERT_EQ(answerer.seen.size(), 1u);
            EXPECT_EQ(answerer.seen[0].text, QString::fromUtf8(c.refusal));
        }
        else
        {
            EXPECT_TRUE(answerer.seen.empty());
            ASSERT_EQ(requested.count(), 1);
            EXPECT_EQ(requested.at(0).at(0).toInt(), c.address);
        }
    }
    // No address click emitted messageRequested.
    EXPECT_EQ(written.count(), 0);

    // The message is written even when the gauge's other identifiers were never read.
    Field(&setup, SetupPage::kNewAddressId)->setText("1");
    Field(&setup, SetupPage::kMessageId)->setText("LEVEL");
    // The page was never filled here, so the request depends on the field's text alone.
    FindControl<QPushButton>(&setup, SetupPage::kWriteMessageId)->click();
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written.at(0).at(0).toString(), "LEVEL");
}
