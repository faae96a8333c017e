/*
 * The "Настройки" dialog, built from a fixed template with the sigma multiplier field, twenty
 * weight fields, OK and Cancel. Edits go into values_, a copy of the settings; DoDataExchange maps
 * the 21 edit boxes to it in both directions. accept validates, copies the two edited members into
 * the referenced settings, and saves them through the store, warning but still closing when the
 * save fails. Cancel is not overridden, so values_ is simply dropped. In the template each label
 * sits on its edit box's middle line: a label at y 31 with height 8 and an edit at y 28 with
 * height 14 both centre on 35.
 */
#include "windows/SettingsDialog.h"

#include "widgets/ControlIds.h"
#include "widgets/DataExchange.h"
#include "windows/Tr.h"

#include <QMessageBox>

namespace dorvane::windows
{

namespace
{

using Kind = widgets::DialogItem::Kind;

// Template 135, in dialog units: weights 0 to 9 in the left column, 10 to 19 in the right,
// each label on its edit box's middle line.
constexpr widgets::DialogItem kTemplate[] = {
    {Kind::GroupBox, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка"), 7,
     7, 325, 217},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Точность [сигма]"),
     31, 31, 72, 8},
    {Kind::RealEdit, SettingsDialog::kSigmaMultId, "", 107, 28, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 0   [грамм]"), 31, 58, 72, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(0), "", 107, 55, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 1   [грамм]"), 31, 74, 72, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(1), "", 107, 71, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 2   [грамм]"), 31, 90, 72, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(2), "", 107, 87, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 3   [грамм]"), 31, 106, 72, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(3), "", 107, 103, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 4   [грамм]"), 31, 122, 72, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(4), "", 107, 119, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 5   [грамм]"), 31, 138, 72, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(5), "", 107, 135, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 6   [грамм]"), 31, 154, 72, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(6), "", 107, 151, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 7   [грамм]"), 31, 170, 72, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(7), "", 107, 167, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 8   [грамм]"), 31, 186, 72, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(8), "", 107, 183, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 9   [грамм]"), 31, 202, 72, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(9), "", 107, 199, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 10   [грамм]"), 195, 58, 73, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(10), "", 272, 55, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 11   [грамм]"), 195, 74, 73, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(11), "", 272, 71, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 12   [грамм]"), 195, 90, 73, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(12), "", 272, 87, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 13   [грамм]"), 195, 106, 73, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(13), "", 272, 103, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 14   [грамм]"), 195, 122, 73, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(14), "", 272, 119, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 15   [грамм]"), 195, 138, 73, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(15), "", 272, 135, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 16   [грамм]"), 195, 154, 73, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(16), "", 272, 151, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 17   [грамм]"), 195, 170, 73, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(17), "", 272, 167, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 18   [грамм]"), 195, 186, 73, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(18), "", 272, 183, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 19   [грамм]"), 195, 202, 73, 8},
    {Kind::RealEdit, SettingsDialog::GradLevelId(19), "", 272, 199, 40, 14},
    {Kind::DefaultButton, widgets::kIdOk, QT_TRANSLATE_NOOP("Dorvane::Windows", "OK"), 94, 228, 50,
     14},
    {Kind::Button, widgets::kIdCancel, QT_TRANSLATE_NOOP("Dorvane::Windows", "Cancel"), 191, 229,
     50, 14},
};

} // namespace

// Delegates with the installed program-wide settings and the program's settings store, so OK
// changes the settings the rest of the program reads.
SettingsDialog::SettingsDialog(QWidget* parent)
    : SettingsDialog(core::InstalledCalibrationSettings(), core::SettingsStore::ProgramSettings(),
                     parent)
{
}

// settings_ is a reference, so the settings object must outlive the dialog; values_ starts as a
// copy of it, and that copy fills the fields.
SettingsDialog::SettingsDialog(calib::CalibrationSettings& settings, core::SettingsStore store,
                               QWidget* parent)
    : widgets::TemplateDialog(&Tr::tr, QT_TRANSLATE_NOOP("Dorvane::Windows", "Настройки"), 339, 250,
                              kTemplate, parent),
      settings_(settings), store_(std::move(store)), values_(settings)
{
    // Writes values_ into the 21 edit boxes.
    UpdateData(false);
}

void SettingsDialog::DoDataExchange(widgets::DataExchange& exchange)
{
    // Runs both ways: UpdateData(false) fills the fields and UpdateData(true) reads and checks
    // them. The sigma field comes first, then the weights in index order.
    exchange.Real(kSigmaMultId, values_.sigma_mult);
    // Weight i goes to the box with id GradLevelId(i): for i = 19 that is 1004 + 19 = 1023.
    for (int i = 0; i < calib::kGradLevelCount; ++i)
        exchange.Real(GradLevelId(i), values_.grad_level[static_cast<std::size_t>(i)]);
}

void SettingsDialog::accept()
{
    // When a field does not pass the check, the dialog stays open and settings_ is left untouched.
    if (!UpdateData(true))
        return;
    // Only these two members are copied, so any other member of settings_ keeps its current value.
    settings_.sigma_mult = values_.sigma_mult;
    settings_.grad_level = values_.grad_level;
    // The new values hold for this run either way; the user must know when the next run will
    // not have them.
    if (!store_.SaveCalibrationSettings(settings_))
        QMessageBox::warning(this, windowTitle(),
                             Tr::tr("Настройки не удалось записать в файл %1. Новые "
                                    "значения действуют только до выхода из программы.")
                                 .arg(store_.FilePath()));
    // Closes with OK even when the save failed: the new values are already in settings_.
    widgets::TemplateDialog::accept();
}

} // namespace dorvane::windows
