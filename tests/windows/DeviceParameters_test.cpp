// The parameters dialog against the simulated gauge over a pseudo-terminal: what it shows,
// what OK takes and sends (untouched values bit for bit), refusals, Cancel, and the empty form
// when the gauge's values were not read.

#include "windows/DeviceParameters.h"
#include "link/CommandSet.h"
#include "link/HartLink.h"
#include "sim/SimulatedGauge.h"
#include "support/LinkUnderTest.h"
#include "support/QtTestSupport.h"
#include "widgets/ControlIds.h"
#include "widgets/DataExchange.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>

using namespace dorvane::base;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::test;
using namespace dorvane::widgets;
using namespace dorvane::windows;

namespace
{

// The seven parameters in the order of DeviceParameters::kFieldIds, so index i of the array
// belongs to Field(i).
std::array<float, 7> Values(const DeviceParams& p)
{
    return {p.displacerDiameter, p.displacerMass, p.displacerLength, p.liquidDensity,
            p.gasDensity,        p.level0Weight,  p.level100Weight};
}

class ParametersOnGauge : public WidgetTest, protected LinkOnSimulatedGauge
{
protected:
    void SetUp() override
    {
        eachRound = ProcessEventsOnce;
        ASSERT_TRUE(StartGauge()) << gauge.LastError();
        // Unlike the backup tests, the link is made without watcher hooks.
        MakeLink();
    }

    // The dialog holds no link and goes first; the link goes before the gauge it talks to stops.
    void TearDown() override
    {
        dialog.reset();
        link.reset();
        gauge.Stop();
    }

    // Opens the dialog as the main window does: with the parameters only when they were read.
    void Open()
    {
        // When the parameters were not read the dialog gets std::nullopt and opens with empty
        // fields and the not-read note.
        const DeviceImage image = link->ImageCopy();
        dialog = std::make_unique<DeviceParameters>(
            link->PartsRead().params ? std::optional<DeviceParams>(image.params) : std::nullopt);
        dialog->show();
    }

    // What the main window does after OK: a write job with the dialog's values.
    void WriteAccepted() { link->WriteParams(dialog->Params()); }

    QLineEdit* Field(std::size_t i)
    {
        return FindControl<QLineEdit>(dialog.get(), DeviceParameters::kFieldIds[i]);
    }
    void Click(int id) { FindControl<QPushButton>(dialog.get(), id)->click(); }

    // Counts the parameters' writes (command 158) among the requests the gauge logged since the
    // last ClearRequests.
    int WritesSeen()
    {
        const auto requests = gauge.Requests();
        return static_cast<int>(
            std::count_if(requests.begin(), requests.end(),
                          [](auto& r) { return r.command == HartCommand::WriteDeviceParams; }));
    }

    std::unique_ptr<DeviceParameters> dialog;
};

TEST_F(ParametersOnGauge, ShowsTheGaugeValuesAndOkWithoutEditsWritesTheSameBack)
{
    // Values that six significant digits would round: 3996.61, 1.23457e+06, 0.000123457.
    GaugeStore store = gauge.Store();
    // Each of these needs more than six significant digits, so the fields must show them in full
    // for OK to send them back unchanged.
    store.image.params.level0Weight = 3996.6072f;
    store.image.params.level100Weight = 1234567.0f;
    store.image.params.gasDensity = 0.000123456789f;
    gauge.SetStore(store);
    ASSERT_TRUE(ConnectAndRead());
    const DeviceParams held = gauge.Store().image.params;
    Open();
    SaveShot(dialog.get(), QStringLiteral("DeviceParameters"));
    const auto values = Values(held);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(Field(i)->text(), FormatRealField(values[i])) << i;
    // A whole number is shown without a decimal point or trailing zeros.
    EXPECT_EQ(Field(0)->text(), QStringLiteral("60"));
    EXPECT_EQ(Field(4)->text(), QStringLiteral("0.00012345679"));
    EXPECT_EQ(Field(5)->text(), QStringLiteral("3996.6072"));
    EXPECT_EQ(Field(6)->text(), QStringLiteral("1234567"));
    // The not-read note exists only when the parameters were not read.
    EXPECT_EQ(FindControl<QLabel>(dialog.get(), DeviceParameters::kNotReadNoteId), nullptr);

    gauge.ClearRequests();
    // Catches any message box; none may appear when every field holds the gauge's value.
    MessageBoxAnswerer answerer;
    Click(kIdOk);
    EXPECT_TRUE(answerer.seen.empty());
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    WriteAccepted();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(WritesSeen(), 1) << "command 158 is sent even without edits";
    // Unedited values go back bit for bit.
    const auto written = Values(gauge.Store().image.params);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(written[i]), std::bit_cast<std::uint32_t>(values[i]))
            << i << ": " << written[i] << " for " << values[i];
}

TEST_F(ParametersOnGauge, TypedValuesReachTheGauge)
{
    ASSERT_TRUE(ConnectAndRead());
    Open();
    // Comma and point both work as the decimal sign, exponents are read, and white space around
    // the number, tabs included, is ignored.
    const char* typed[] = {"72,5", "1e3", " 900 ", "-0", "0,0012", "-150.25", "\t2170"};
    for (std::size_t i = 0; i < 7; ++i)
        Field(i)->setText(QString::fromUtf8(typed[i]));
    Click(kIdOk);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // Float equality treats -0.0f and 0.0f as equal, so this array check cannot tell the sign of
    // the fourth value.
    const std::array<float, 7> want = {72.5f, 1000.0f, 900.0f, -0.0f, 0.0012f, -150.25f, 2170.0f};
    EXPECT_EQ(Values(dialog->Params()), want);
    WriteAccepted();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Values(gauge.Store().image.params), want);
    // After the write both the gauge and the link's copy hold the typed values.
    EXPECT_EQ(Values(link->ImageCopy().params), want);
}

TEST_F(ParametersOnGauge, RefusedFieldKeepsTheDialogOpenAndCancelChangesNothing)
{
    ASSERT_TRUE(ConnectAndRead());
    const DeviceParams before = link->ImageCopy().params;
    struct Case
    {
        std::size_t field;
        const char* text;
    };
    // A number followed by anything but white space is refused whole, not read up to the gap.
    const Case cases[] = {{0, ""},     {0, "4 000"},    {1, "abc"}, {1, "12abc"},
                          {2, "nan"},  {2, "900 мм"},   {3, "inf"}, {4, "1,2,5"},
                          {5, "1e39"}, {5, "3996.6 г"}, {6, ","}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Open();
        Field(c.field)->setText(QString::fromUtf8(c.text));
        {
            // Only the "4 000" case saves its box as a picture.
            MessageBoxAnswerer answerer(std::string_view(c.text) == "4 000"
                                            ? QStringLiteral("DeviceParameters_refusal")
                                            : QString());
            Click(kIdOk);
            ASSERT_EQ(answerer.seen.size(), 1u);
            EXPECT_EQ(answerer.seen[0].text, QStringLiteral("Введите число."));
            EXPECT_TRUE(answerer.seen[0].hasOk);
            EXPECT_EQ(answerer.seen[0].buttonCount, 1);
        }
        EXPECT_TRUE(dialog->isVisible());
        // The refused field gets the focus, so the user can correct it at once.
        EXPECT_EQ(dialog->focusWidget(), Field(c.field));
        // A refused OK leaves Params as they were read.
        EXPECT_EQ(dialog->Params(), before);

        gauge.ClearRequests();
        Click(kIdCancel);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(dialog->isVisible());
        // Cancel queues no job on the link and leaves its copy of the parameters as it was.
        EXPECT_EQ(link->PendingCount(), 0u);
        EXPECT_EQ(link->ImageCopy().params, before);
    }
    EXPECT_EQ(gauge.Store().image.params, before);
}

TEST_F(ParametersOnGauge, UnreadValuesOpenEmptyAndOnlySevenTypedValuesAreTaken)
{
    // The gauge refuses the parameter read: the link gives it up and marks it unread.
    gauge.SetResponseCode(64, kUntilOff, {.command = HartCommand::ReadDeviceParams});
    ASSERT_TRUE(ConnectAndRead());
    ASSERT_FALSE(link->PartsRead().params);
    gauge.SetResponseCode(0);
    Open();
    SaveShot(dialog.get(), QStringLiteral("DeviceParameters_not_read"));
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(Field(i)->text(), QString()) << i;
    const auto* note = FindControl<QLabel>(dialog.get(), DeviceParameters::kNotReadNoteId);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Параметры из прибора не прочитаны."));

    // Each OK stops at the first empty field until all seven hold a number.
    for (std::size_t filled = 0; filled < 7; ++filled)
    {
        SCOPED_TRACE(filled);
        MessageBoxAnswerer answerer;
        Click(kIdOk);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, QStringLiteral("Введите число."));
        EXPECT_EQ(dialog->focusWidget(), Field(filled));
        Field(filled)->setText(QString::number(static_cast<int>(filled) + 1) +
                               QStringLiteral(",5"));
    }
    MessageBoxAnswerer answerer;
    Click(kIdOk);
    EXPECT_TRUE(answerer.seen.empty());
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    gauge.ClearRequests();
    WriteAccepted();
    ASSERT_TRUE(Idle());
    // One parameters' write, even though the dialog started with no values.
    EXPECT_EQ(WritesSeen(), 1);
    const std::array<float, 7> want = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f};
    EXPECT_EQ(Values(gauge.Store().image.params), want);
}

} // namespace
