// Every window on a small laptop screen (1280 x 720 at 120 dpi), in both languages and at the
// desktop fonts people use: its frame fits the screen's available area and none of its texts
// is cut or reaches past the window.

#include "support/QtTestSupport.h"

#include "records/RecordCompare.h"
#include "windows/AboutDialog.h"
#include "windows/DeviceParameters.h"
#include "windows/LinkWatcher.h"
#include "windows/MainWindow.h"
#include "windows/ProgressWindow.h"
#include "windows/RecordCompareDialog.h"
#include "windows/ScanDialog.h"
#include "windows/SettingsDialog.h"
#include "sim/qt/SimulatorWindow.h"
#include "calib/CalibrationSettings.h"
#include "calib/qt/CalibDialog.h"
#include "calib/qt/CertificateDetailsDialog.h"
#include "calib/qt/WeightsDialog.h"
#include "support/LinkUnderTest.h"
#include "widgets/ScreenFit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::calib::ui;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::records;
using namespace dorvane::sim;
using namespace dorvane::sim::ui;
using namespace dorvane::test;
using namespace dorvane::widgets;
using namespace dorvane::windows;

namespace
{
using namespace std::chrono_literals;

// These are the screen's physical pixels and dpi, written into the offscreen platform's
// configuration file.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
constexpr int kDpi = 120;

// The off-screen platform with one laptop screen, set before the application object is made.
void UseLaptopScreen()
{
    // The folder is static, so the file stays on disk after this function returns, until the
    // program ends.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("screen.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // logicalDpi set over logicalBaseDpi 96 gives the scale the windows see. windowFrameMargins
    // makes frameGeometry include a frame, so the fit is measured with one.
    file.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "laptop",
        "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": %3, "logicalBaseDpi": 96,
        "dpr": 1.0}]})")
                   .arg(kScreenWidth)
                   .arg(kScreenHeight)
                   .arg(kDpi)
                   .toUtf8());
    file.close();
    // The platform is chosen when the application object is made, which is why this runs in
    // SetUpTestSuite before TestApp.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

// Whether a widget lies inside a scrolled view (a table's cells): those may reach past it.
bool Scrolled(const QWidget* widget, const QWidget* window)
{
    // Walks up the parents only as far as the window. Any scroll area on the way means the widget
    // may reach past its view.
    for (const QWidget* w = widget->parentWidget(); w != nullptr && w != window;
         w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w) != nullptr)
            return true;
    return false;
}

// The width a control's text needs, or 0 when the control shows none that could be cut.
int TextWidth(const QWidget* widget)
{
    const QFontMetrics metrics(widget->font());
    // For multi-line text, the widest line decides the width.
    const auto widest = [&metrics](const QString& text)
    {
        int width = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            width = std::max(width, metrics.horizontalAdvance(line));
        return width;
    };
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->wordWrap() || label->textFormat() == Qt::RichText ? 0 : widest(label->text());
    if (const auto* box = qobject_cast<const QCheckBox*>(widget))
        return box->sizeHint().width();
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return widest(button->text()) + 6; // the button's frame and a little air
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return widest(group->title());
    return 0;
}

// The window is shown; its frame fits the screen and every text shows whole inside it.
void ExpectFitsTheScreen(QWidget* window, const QString& name)
{
    window->show();
    QApplication::processEvents();
    SCOPED_TRACE(name.toStdString());
    // The available geometry leaves out space the desktop reserves, and the frame includes the
    // window's frame, so the check holds for the window as placed.
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_LE(frame.width(), available.width()) << frame.width() << " x " << frame.height();
    EXPECT_LE(frame.height(), available.height()) << frame.width() << " x " << frame.height();
    EXPECT_GE(QFontInfo(window->font()).pixelSize(), kSmallestFitPixels);
    for (QWidget* child : window->findChildren<QWidget*>())
    {
        // Hidden children, separate windows and cells inside scroll areas are not measured.
        if (!child->isVisibleTo(window) || child->isWindow() || Scrolled(child, window))
            continue;
        // The child's rectangle is mapped into the window's coordinates, so nested layouts are
        // checked against the window itself.
        const QRect placed(child->mapTo(window, QPoint(0, 0)), child->size());
        const QString what =
            QStringLiteral("%1 \"%2\"")
                .arg(QString::fromLatin1(child->metaObject()->className()), child->objectName());
        EXPECT_TRUE(window->rect().contains(placed))
            << what.toStdString() << " at " << placed.x() << "," << placed.y() << " "
            << placed.width() << "x" << placed.height();
        const int needed = TextWidth(child);
        EXPECT_LE(needed, child->width()) << what.toStdString();
        // Labels whose width could be measured must also be at least one text line tall. Wrapped
        // and rich labels returned 0 and are skipped.
        if (qobject_cast<QLabel*>(child) != nullptr && needed > 0)
        {
            EXPECT_LE(QFontMetrics(child->font()).height(), child->height()) << what.toStdString();
        }
    }
    SaveShot(window, name);
}

struct Desktop
{
    Language language;
    int points; // the desktop's font size; 0: the platform's own
};

// Every Desktop in kDesktops runs every test of this suite. LinkOnSimulatedGauge supplies the
// gauge and the link that the windows use.
class WindowsOnALaptop : public ::testing::TestWithParam<Desktop>, protected LinkOnSimulatedGauge
{
protected:
    static void SetUpTestSuite() { UseLaptopScreen(); }

    void SetUp() override
    {
        TestApp();
        // 120 dpi is a scale of 1.25: the windows see 1024 x 576 of their own pixels.
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The logical size multiplied by the device pixel ratio must come back to the configured
        // 1280 x 720, which confirms the configuration file was used.
        ASSERT_EQ(screen->geometry().size() * screen->devicePixelRatio(),
                  QSize(kScreenWidth, kScreenHeight));
        // The application font is shared by every later test, so it is saved here and restored in
        // TearDown.
        desktopFont = QApplication::font();
        if (GetParam().points > 0)
        {
            QFont font = desktopFont;
            font.setPointSize(GetParam().points);
            QApplication::setFont(font);
        }
        // The language stays set for the whole test and is reset first in TearDown, before the
        // font.
        speaking = std::make_unique<LanguageScope>(GetParam().language);
        ASSERT_TRUE(StartGauge()) << gauge.LastError();
        MakeLink();
    }

    void TearDown() override
    {
        speaking.reset();
        QApplication::setFont(desktopFont);
    }

    QString Name(const char* window) const
    {
        // Builds a name such as "MainWindow_10pt" followed by the language suffix. The size is
        // read from the applied font, so points 0 records the platform's own size.
        return QStringLiteral("%1_%2pt%3")
            .arg(QString::fromLatin1(window))
            .arg(QFontInfo(QApplication::font()).pointSize())
            .arg(LanguageSuffix(GetParam().language));
    }

    QFont desktopFont;
    std::unique_ptr<LanguageScope> speaking;
};

TEST_P(WindowsOnALaptop, MainWindowWithItsNotices)
{
    LinkWatcher watcher(*link);
    MainWindowOptions options;
    // The device list is empty, so no ports of the machine running the test appear in the window.
    options.listDevices = [] { return std::vector<QString>{}; };
    MainWindow window(*link, watcher, options);
    window.show();
    ASSERT_TRUE(Idle());
    watcher.Tick();
    // The window at its tallest: both notices beneath the pages.
    window.ShowNotice(QStringLiteral("Журнал не записывается: диск заполнен "
                                     "(/home/user/Documents/Dorvane/dorvane.log)."));
    window.ShowNotice(QStringLiteral("Адрес опроса 99 из файла настроек не используется: 0."));
    // Both tab pages are measured, since the window is sized with each of them current in turn.
    for (int page = 0; page < 2; ++page)
    {
        window.findChild<QTabWidget*>(ControlName(MainWindow::kTabId))->setCurrentIndex(page);
        ExpectFitsTheScreen(&window, Name(page == 0 ? "MainWindow" : "MainWindowSetup"));
    }
}

TEST_P(WindowsOnALaptop, CalibrationDialog)
{
    ASSERT_TRUE(ConnectAndRead());
    CalibrationSettings settings;
    CalibDialog dialog(
        *link, settings, [](const std::string&) {}, nullptr, 0);
    ExpectFitsTheScreen(&dialog, Name("CalibDialog"));
}

TEST_P(WindowsOnALaptop, Dialogs)
{
    {
        DeviceParameters dialog(DeviceParams{}, nullptr);
        ExpectFitsTheScreen(&dialog, Name("DeviceParameters"));
    }
    {
        SettingsDialog dialog;
        ExpectFitsTheScreen(&dialog, Name("SettingsDialog"));
    }
    {
        AboutDialog dialog;
        ExpectFitsTheScreen(&dialog, Name("AboutDialog"));
    }
    {
        ScanDialog dialog(QString::fromStdString(gauge.SlavePath()));
        ExpectFitsTheScreen(&dialog, Name("ScanDialog"));
    }
    {
        // One filled image and one empty image are compared, so the dialog shows their comparison
        // result.
        DeviceImage other;
        FillCalibration(other, 8);
        RecordCompareDialog dialog(QStringLiteral("Сравнение"), QStringLiteral("a.json / gauge"),
                                   CompareImages(other, DeviceImage{}, ImageParts{}), nullptr);
        ExpectFitsTheScreen(&dialog, Name("RecordCompareDialog"));
    }
    {
        // Long names and addresses give the fields texts about as wide as real ones.
        CertificateDetailsDialog dialog(
            {"Петров П. П.", "Резервуар 12", "ООО «Заказчик»",
             "ООО «Поверка», г. Самара, ул. Заводская, 1", "Сидоров С. С.", 21.5, 40});
        ExpectFitsTheScreen(&dialog, Name("CertificateDetailsDialog"));
    }
    {
        const CalibrationSettings weights;
        WeightsDialog dialog({}, Tolerance{}, 12, weights, QStringLiteral("weights.json"));
        ExpectFitsTheScreen(&dialog, Name("WeightsDialog"));
    }
    {
        SimulatorWindow window(gauge, QString::fromStdString(gauge.SlavePath()));
        ExpectFitsTheScreen(&window, Name("SimulatorWindow"));
    }
    {
        ProgressWindow progress;
        // The window exists only after Create succeeds, and DestroyWindow takes it down before the
        // object leaves scope.
        ASSERT_TRUE(progress.Create(nullptr, QStringLiteral("Чтение")));
        progress.SetBodyText(QStringLiteral("Чтение параметров прибора"));
        ExpectFitsTheScreen(&progress, Name("ProgressWindow"));
        progress.DestroyWindow();
    }
}

// Each language runs at the platform's font, at 10 pt and at 11 pt, which makes six runs of every
// test.
const Desktop kDesktops[] = {
    {Language::Russian, 0},  {Language::English, 0},  {Language::Russian, 10},
    {Language::English, 10}, {Language::Russian, 11}, {Language::English, 11},
};

INSTANTIATE_TEST_SUITE_P(Desktops, WindowsOnALaptop, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<Desktop>& info)
                         {
                             // Test names come out as, for example, "ru_0pt" or "en_11pt".
                             return std::string(info.param.language == Language::English ? "en"
                                                                                         : "ru") +
                                    "_" + std::to_string(info.param.points) + "pt";
                         });

} // namespace
