// Dialogs placed from their templates: every text shown whole at any font, no control over
// another, everything inside the dialog, and the about box's version line.

#include "windows/AboutDialog.h"
#include "windows/DeviceParameters.h"
#include "windows/SettingsDialog.h"
#include "support/QtTestSupport.h"
#include "widgets/ControlIds.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace dorvane::calib;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::test;
using namespace dorvane::widgets;
using namespace dorvane::windows;

namespace
{

// Gives the text a control shows: label or button text, or a group box's title; any other widget,
// line edits included, gets an empty string and is measured by its own text below.
QString ShownText(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    return {};
}

// Every text whole, every control inside the dialog, no two controls over each other (a
// group box holds the controls inside its frame, wholly: none reaches past its edge).
void ExpectTidy(const QDialog& dialog)
{
    // Direct children only; their geometries are in the dialog's coordinates, so the dialog's own
    // rectangle from (0, 0) bounds them all.
    const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // An empty list would pass every check below, so the test fails at once.
    ASSERT_FALSE(controls.isEmpty());
    const QRect inside(QPoint(0, 0), dialog.size());
    for (const QWidget* c : controls)
    {
        const QString text = ShownText(c);
        SCOPED_TRACE(text.toStdString() + " #" + c->objectName().toStdString());
        EXPECT_TRUE(inside.contains(c->geometry())) << "outside the dialog";
        // Each control is measured with its own font, which follows the application font the
        // caller sets.
        const QFontMetrics metrics(c->font());
        if (qobject_cast<const QLabel*>(c) != nullptr)
        {
            // A label must be at least as wide as its text and as tall as one line.
            EXPECT_GE(c->width(), metrics.horizontalAdvance(text));
            EXPECT_GE(c->height(), metrics.height());
        }
        else if (qobject_cast<const QPushButton*>(c) != nullptr)
        {
            // A button needs its text plus the style's button margin on both sides: text 60 px
            // with margin 6 needs at least 72 px.
            const int margin = c->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, c);
            EXPECT_GE(c->width(), metrics.horizontalAdvance(text) + 2 * margin);
            EXPECT_GE(c->height(), metrics.height());
        }
        else if (qobject_cast<const QGroupBox*>(c) != nullptr)
        {
            // Only a group box's title width is checked; its height is not checked here.
            EXPECT_GE(c->width(), metrics.horizontalAdvance(text));
        }
        else if (auto* edit = qobject_cast<const QLineEdit*>(c))
        {
            // The number fields show their texts whole, the longest included.
            const int frame = c->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, c);
            // The frame on both sides plus 4 px: text 80 px with frame 2 needs at least 88 px.
            EXPECT_GE(c->width(), metrics.horizontalAdvance(edit->text()) + 2 * frame + 4)
                << edit->text().toStdString();
            EXPECT_GE(c->height(), metrics.height());
        }
        // A group box lies over the controls it frames, so it is left out of the overlap check;
        // instead any control whose top-left corner falls inside it must lie wholly inside.
        if (qobject_cast<const QGroupBox*>(c) != nullptr)
        {
            for (const QWidget* inner : controls)
            {
                if (inner != c && c->geometry().contains(inner->geometry().topLeft()))
                {
                    EXPECT_TRUE(c->geometry().contains(inner->geometry()))
                        << "#" << inner->objectName().toStdString() << " past the frame";
                }
            }
            continue;
        }
        // Each pair of ordinary controls is checked both ways; group boxes are skipped as the
        // other control, so framed controls do not count as lying over their frame.
        for (const QWidget* other : controls)
        {
            if (other != c && qobject_cast<const QGroupBox*>(other) == nullptr)
            {
                EXPECT_FALSE(c->geometry().intersects(other->geometry()))
                    << "over " << ShownText(other).toStdString() << " #"
                    << other->objectName().toStdString();
            }
        }
    }
}

struct DialogCase
{
    // Used in the trace and in the screenshot file names.
    const char* name;
    // Builds a new dialog each time, so each is laid out at the current font and language.
    std::function<std::unique_ptr<QDialog>()> make;
};

// Each dialog appears in its usual state and, where its fields hold numbers, in the state with the
// widest texts.
const DialogCase kDialogs[] = {
    {"DeviceParameters",
     []
     {
         // The widest texts a real field shows: nine significant digits with a sign, a point
         // and an exponent, or after "0.000".
         return std::make_unique<DeviceParameters>(DeviceParams{795.8f, -1234567.0f,
                                                                -0.000100000005f, -1.23456875e-05f,
                                                                -3.4028235e38f, 3996.6072f, 0});
     }},
    {"DeviceParameters_not_read", [] { return std::make_unique<DeviceParameters>(std::nullopt); }},
    {"SettingsDialog",
     []
     {
         // Static: one settings object lasts across all calls and is not destroyed when the lambda
         // returns, so a dialog that keeps a reference to it stays valid.
         static CalibrationSettings settings;
         return std::make_unique<SettingsDialog>(settings, SettingsStore(QString()));
     }},
    {"SettingsDialog_widest",
     []
     {
         static CalibrationSettings settings;
         settings.sigma_mult = -1.23456875e-05f;
         // Even slots get -0.000100000005 and odd slots -1.23456875e-05, so both widest forms
         // appear throughout the list.
         for (std::size_t i = 0; i < settings.grad_level.size(); ++i)
             settings.grad_level[i] = i % 2 == 0 ? -0.000100000005f : -1.23456875e-05f;
         return std::make_unique<SettingsDialog>(settings, SettingsStore(QString()));
     }},
    {"AboutDialog", [] { return std::make_unique<AboutDialog>(); }},
};

TEST(TemplateDialogTest, EveryTextWholeAndNothingOverlapsAtAnyFontInEitherLanguage)
{
    TestApp();
    // The font in use before the test: the base for each size, and put back at the end.
    const QFont original = QApplication::font();
    for (const Language language : kLanguages)
    {
        const LanguageScope speaking(language);
        const QString suffix = LanguageSuffix(language);
        // 0 keeps the original font; 9, 13 and 20 set its pixel size, from small to large.
        for (const int pixels : {0, 9, 13, 20})
        {
            QFont font = original;
            if (pixels > 0)
                font.setPixelSize(pixels);
            // Set before any dialog of this pass is made, so each layout is computed at this size.
            QApplication::setFont(font);
            for (const DialogCase& d : kDialogs)
            {
                SCOPED_TRACE(std::string(d.name) + " at " + std::to_string(pixels) + " px" +
                             suffix.toStdString());
                const auto dialog = d.make();
                dialog->show();
                // Shots only at the original font and at 20 px, each name ending with the language
                // suffix.
                if (pixels == 0)
                    SaveShot(dialog.get(), QString::fromUtf8(d.name) + "_layout" + suffix);
                else if (pixels == 20)
                    SaveShot(dialog.get(), QString::fromUtf8(d.name) + "_20px" + suffix);
                ExpectTidy(*dialog);
            }
        }
    }
    // Restores the application font so tests run later in the same process do not inherit 20 px.
    QApplication::setFont(original);
}

// The English texts are the translation's, not the sources' left as they were.
TEST(TemplateDialogTest, EnglishDialogsSpeakEnglish)
{
    const LanguageScope english(Language::English);
    // nullopt is the not-read state, the one that shows the kNotReadNoteId label.
    DeviceParameters parameters(std::nullopt);
    EXPECT_EQ(parameters.windowTitle(), QStringLiteral("Parameters"));
    EXPECT_EQ(FindControl<QLabel>(&parameters, DeviceParameters::kNotReadNoteId)->text(),
              QStringLiteral("Parameters not read from the gauge."));
    AboutDialog about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(FindControl<QLabel>(&about, AboutDialog::kVersionId)->text(),
              QStringLiteral("version 0.5"));
    EXPECT_EQ(FindControl<QPushButton>(&about, kIdOk)->text(), QStringLiteral("OK")); // Latin
}

TEST(TemplateDialogTest, DialogKeepsItsTemplateProportions)
{
    TestApp();
    DeviceParameters dialog(std::nullopt);
    // Converts template units to pixels for this dialog's font.
    const DialogUnits& u = dialog.Units();
    // Wider only when the number fields had to widen past the frame.
    EXPECT_EQ(dialog.height(), u.Y(205));
    EXPECT_GE(dialog.width(), u.X(193));
    // A number field keeps its place and may only grow to the right.
    const QRect field = FindControl<QLineEdit>(&dialog, DeviceParameters::kDiameterId)->geometry();
    // The diameter field's template rectangle: x 131, y 28, width 40, height 14 units.
    const QRect templated = u.Rect(131, 28, 40, 14);
    EXPECT_EQ(field.topLeft(), templated.topLeft());
    EXPECT_EQ(field.height(), templated.height());
    EXPECT_GE(field.width(), templated.width());
    // Both buttons keep their template rectangles exactly, 50 by 14 units at y 184: OK at x 32,
    // Cancel at x 110.
    EXPECT_EQ(FindControl<QPushButton>(&dialog, kIdOk)->geometry(), u.Rect(32, 184, 50, 14));
    EXPECT_EQ(FindControl<QPushButton>(&dialog, kIdCancel)->geometry(), u.Rect(110, 184, 50, 14));
    // With no LanguageScope in force, the Russian title is expected.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры"));
    // OK is the default button, the one Enter presses.
    EXPECT_TRUE(FindControl<QPushButton>(&dialog, kIdOk)->isDefault());
}

TEST(AboutDialogTest, ShowsTheProgramAndItsVersion)
{
    TestApp();
    AboutDialog dialog;
    dialog.show();
    SaveShot(&dialog, QStringLiteral("AboutDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(FindControl<QLabel>(&dialog, AboutDialog::kVersionId)->text(),
              QStringLiteral("версия 0.5"));
    auto* ok = FindControl<QPushButton>(&dialog, kIdOk);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("ОК")); // Cyrillic letters
    // Clicking OK must both accept the dialog and hide it.
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
