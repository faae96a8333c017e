/*
 * Builds the about box from a three-item template: a centred program-name label, an empty centred
 * version label and a default OK button. The version label is then filled and the controls laid
 * out.
 */
#include "windows/AboutDialog.h"

#include "core/EventLog.h"
#include "widgets/ControlIds.h"
#include "windows/Tr.h"

#include <QLabel>

namespace dorvane::windows
{

namespace
{

using Kind = widgets::DialogItem::Kind;

// Template 100, in dialog units; the version line gets its text at initialisation.
constexpr widgets::DialogItem kTemplate[] = {
    {Kind::CentredLabel, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Программа настройки уровнемера"), 78, 14, 124, 8},
    {Kind::CentredLabel, AboutDialog::kVersionId, "", 111, 32, 57, 8},
    {Kind::DefaultButton, widgets::kIdOk, QT_TRANSLATE_NOOP("Dorvane::Windows", "ОК"), 113, 68, 50,
     14},
};

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : widgets::TemplateDialog(&Tr::tr, QT_TRANSLATE_NOOP("Dorvane::Windows", "О программе"), 277,
                              89, kTemplate, parent)
{
    // The label is looked up by kVersionId, so that id must stay in kTemplate. Its text is the
    // translated version format with the program version put in place of %1.
    widgets::FindControl<QLabel>(this, kVersionId)
        ->setText(
            Tr::tr(kAboutVersionFormat).arg(QString::fromStdString(core::GetProgramVersion())));
    LayOutControls();
}

} // namespace dorvane::windows
