// The gauge search dialog off screen against the simulated gauge with several gauges on its
// line: the list, choosing a gauge, cancelling, the wide range, no gauge and no port.

#include "windows/ScanDialog.h"

#include "link/SerialTransport.h"
#include "sim/SimulatedGauge.h"
#include "support/QtTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace dorvane::base;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::test;
using namespace dorvane::widgets;
using namespace dorvane::windows;

namespace
{
// The simulated gauge answers at its own address, 0, and also at the two gauges added here: one at
// address 3 with its own long address, tag and descriptor, and one at address 5.
class ScanDialogTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        // If the simulator cannot start, the test stops here and reports its error.
        ASSERT_TRUE(gauge.Start()) << gauge.LastError();
        gauge.AddGauge(OtherGaugeStore(3, {0x01, 0x92, 0xA7}, "LT-203", "TANK 3, NORTH SIDE"));
        // twin copies the simulated gauge's own store and changes only its polling address.
        // Addresses 0 and 5 therefore answer with the same long address, which is the case the
        // dialog's notes report.
        GaugeStore twin = gauge.Store();
        twin.pollingAddress = 5;
        gauge.AddGauge(twin);
    }

    void Open(const QString& path)
    {
        // Each Open replaces the dialog from a previous Open. The spy is attached before show(),
        // so it also catches the first frame logged.
        dialog = std::make_unique<ScanDialog>(path);
        logged = std::make_unique<QSignalSpy>(dialog.get(), &ScanDialog::frameLogged);
        dialog->show();
    }

    template <class Widget> Widget* Control(int id)
    {
        // Looks the control up by ControlName(id). A missing control is recorded as a test
        // failure, but the pointer is returned as found.
        Widget* found = dialog->findChild<Widget*>(ControlName(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    QTreeWidget* List() { return Control<QTreeWidget>(ScanDialog::kListId); }
    QString Text(int id) { return Control<QLabel>(id)->text(); }
    QPushButton* ButtonOf(int id) { return Control<QPushButton>(id); }
    // The scan has ended and the dialog has laid out its last texts.
    bool Finished()
    {
        // Waits up to 60 s for Scanning() to turn false. It then processes pending events so the
        // texts set at the scan's end are in the widgets before they are read.
        const bool ended =
            QtWaitUntil([&] { return !dialog->Scanning(); }, std::chrono::seconds(60));
        QCoreApplication::processEvents();
        return ended;
    }
    QStringList Row(int row)
    {
        QStringList texts;
        // The columns are the polling address, the long address in hex, the tag and the
        // descriptor, as the rows checked below show.
        for (int column = 0; column < 4; ++column)
            texts << List()->topLevelItem(row)->text(column);
        return texts;
    }

    SimulatedGauge gauge;
    std::unique_ptr<ScanDialog> dialog;
    std::unique_ptr<QSignalSpy> logged;
};
} // namespace

// The scan starts with the dialog, shows its progress, lists every gauge of 0..15 and says that
// one gauge answers at two addresses; a gauge is chosen with "Выбрать".
TEST_F(ScanDialogTest, ListsTheGaugesAndChoosesOne)
{
    Open(QString::fromStdString(gauge.SlavePath()));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Поиск прибора"));
    // At "Адрес 7 из 16" the scan is midway: addresses 0, 3 and 5 have been asked, so three rows
    // are already listed while it runs.
    ASSERT_TRUE(QtWaitUntil([&] { return Text(ScanDialog::kProgressTextId) == "Адрес 7 из 16"; }));
    EXPECT_TRUE(dialog->Scanning());
    EXPECT_FALSE(ButtonOf(ScanDialog::kSearchId)->isEnabled());
    EXPECT_TRUE(ButtonOf(ScanDialog::kStopId)->isEnabled());
    EXPECT_EQ(List()->topLevelItemCount(), 3) << "gauges are listed as they are found";
    QCoreApplication::processEvents();
    SaveShot(dialog.get(), QStringLiteral("ScanDialog_scanning"));

    ASSERT_TRUE(Finished());
    EXPECT_EQ(Text(ScanDialog::kProgressTextId), "Найдено приборов: 3 (адреса 0–15).");
    // The bar ends at 16, one step for each address from 0 to 15.
    EXPECT_EQ(Control<QProgressBar>(ScanDialog::kProgressBarId)->value(), 16);
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(Row(0), (QStringList{"0", "e0 e1 01 92 05", "LT-101", "SIMULATED GAUGE"}));
    EXPECT_EQ(Row(1), (QStringList{"3", "e0 e1 01 92 a7", "LT-203", "TANK 3, NORTH SIDE"}));
    EXPECT_EQ(Row(2), (QStringList{"5", "e0 e1 01 92 05", "LT-101", "SIMULATED GAUGE"}));
    EXPECT_EQ(Text(ScanDialog::kNotesId),
              "Прибор e0 e1 01 92 05 отвечает на адресах 0 и 5: это один прибор или приборы с "
              "одинаковым длинным адресом.");
    EXPECT_FALSE(Control<QLabel>(ScanDialog::kNotesId)->isHidden());
    EXPECT_TRUE(ButtonOf(ScanDialog::kSearchId)->isEnabled());
    EXPECT_FALSE(ButtonOf(ScanDialog::kStopId)->isEnabled());
    // There is at least one request for each of the 16 addresses plus one reply from each of the
    // three answering addresses. Each signal's first argument is the frame's text.
    EXPECT_GE(logged->count(), 16 + 3) << "every request and reply is handed on for the log";
    // The first frame logged is the request to polling address 0.
    EXPECT_EQ(logged->front().front().toString(), "Отправка ( 0) --> 02 80 00 00 82 ");
    SaveShot(dialog.get(), QStringLiteral("ScanDialog_found"));

    // Row 1 holds address 3, so choosing it yields address 3 and the tag LT-203.
    List()->setCurrentItem(List()->topLevelItem(1));
    ButtonOf(ScanDialog::kChooseId)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->ChosenAddress(), std::optional<std::uint8_t>(3));
    ASSERT_TRUE(dialog->ChosenGauge());
    EXPECT_EQ(dialog->ChosenGauge()->tag, "LT-203");
}

// A double click chooses too, even while the scan runs; the scan ends with it.
TEST_F(ScanDialogTest, DoubleClickChoosesWhileScanning)
{
    Open(QString::fromStdString(gauge.SlavePath()));
    // Two rows mean addresses 0 and 3 have answered while address 5 is still ahead. The signal is
    // emitted directly, as a double click on the row would emit it.
    ASSERT_TRUE(QtWaitUntil([&] { return List()->topLevelItemCount() == 2; }));
    QTreeWidgetItem* second = List()->topLevelItem(1);
    emit List()->itemDoubleClicked(second, 0);
    EXPECT_FALSE(dialog->Scanning());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->ChosenAddress(), std::optional<std::uint8_t>(3));
}

// "Отмена" ends the scan and keeps what it found; the wide range counts 64 addresses; a new
// search starts over; closing leaves no choice.
TEST_F(ScanDialogTest, CancelWideRangeAndClose)
{
    Open(QString::fromStdString(gauge.SlavePath()));
    // Stopping at address 5 of 16 keeps the rows found at 0 and 3, which gives the two rows
    // checked below.
    ASSERT_TRUE(QtWaitUntil([&] { return Text(ScanDialog::kProgressTextId) == "Адрес 5 из 16"; }));
    ButtonOf(ScanDialog::kStopId)->click();
    ASSERT_TRUE(Finished());
    const QString stopped = Text(ScanDialog::kProgressTextId);
    // How many addresses were polled depends on when the stop lands, so only the beginning and end
    // of the text are checked.
    EXPECT_TRUE(stopped.startsWith("Поиск остановлен: опрошено адресов ")) << stopped.toStdString();
    EXPECT_TRUE(stopped.endsWith(" из 16.")) << stopped.toStdString();
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_TRUE(dialog->LastResult().cancelled);

    // With the wide range checked, the next search covers 64 addresses. The check box is disabled
    // while that search runs.
    Control<QCheckBox>(ScanDialog::kWideRangeId)->setChecked(true);
    ButtonOf(ScanDialog::kSearchId)->click();
    EXPECT_EQ(List()->topLevelItemCount(), 0) << "a new search starts with an empty list";
    ASSERT_TRUE(QtWaitUntil([&] { return Text(ScanDialog::kProgressTextId) == "Адрес 2 из 64"; }));
    EXPECT_FALSE(Control<QCheckBox>(ScanDialog::kWideRangeId)->isEnabled());
    EXPECT_EQ(Control<QProgressBar>(ScanDialog::kProgressBarId)->maximum(), 64);

    ButtonOf(ScanDialog::kCloseId)->click();
    EXPECT_FALSE(dialog->Scanning()) << "closing ends the scan";
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->ChosenAddress());
}

TEST_F(ScanDialogTest, NoGaugeAndNoPort)
{
    // With the Silence fault on, no address answers, so the list stays empty and "Выбрать" stays
    // disabled.
    gauge.SetFault(GaugeFault::Silence, true);
    Open(QString::fromStdString(gauge.SlavePath()));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Text(ScanDialog::kProgressTextId), "Прибор не найден на адресах 0–15.");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_TRUE(Control<QLabel>(ScanDialog::kNotesId)->isHidden());
    EXPECT_FALSE(ButtonOf(ScanDialog::kChooseId)->isEnabled());
    SaveShot(dialog.get(), QStringLiteral("ScanDialog_none"));

    // A port path that does not exist: the search never starts, and the text names the path and
    // the open error.
    Open(QStringLiteral("/dev/no-such-modem"));
    ASSERT_TRUE(Finished());
    const QString text = Text(ScanDialog::kProgressTextId);
    EXPECT_TRUE(text.startsWith("Поиск не начат: Порт /dev/no-such-modem: ")) << text.toStdString();
    SaveShot(dialog.get(), QStringLiteral("ScanDialog_no_port"));

    // Held by another program (here this test itself): /proc names it.
    gauge.SetFault(GaugeFault::Silence, false);
    // holder opens the gauge's port first, so the dialog's own open fails as busy. The notes must
    // name this test process by its PID.
    SerialTransport holder;
    ASSERT_TRUE(holder.OpenPort(gauge.SlavePath())) << holder.LastError();
    Open(QString::fromStdString(gauge.SlavePath()));
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(Text(ScanDialog::kProgressTextId).endsWith("занят другой программой"))
        << Text(ScanDialog::kProgressTextId).toStdString();
    const QString notes = Text(ScanDialog::kNotesId);
    EXPECT_TRUE(notes.contains(QStringLiteral("держит программа «")) &&
                notes.contains(QStringLiteral("(PID %1): закройте её.").arg(getpid())))
        << notes.toStdString();
    SaveShot(dialog.get(), QStringLiteral("ScanDialog_port_held"));
}
