/*
 * Builds the about box from a fixed item template in a 277 by 89 unit dialog: a centred program
 * name, an empty centred version label and a default OK button. The constructor writes the
 * translated version line, built from GetProgramVersion, into the label it finds by kVersionId,
 * then lays out the controls.
 */
#include "app/qt/AboutDialog.h"

#include "app/EventLog.h"
#include "widgets/ControlIds.h"

#include <QLabel>

namespace dorvane::app::ui
{

namespace
{

using Kind = widgets::DialogItem::Kind;

// Template 100, in dialog units; the version line gets its text at initialisation.
constexpr widgets::DialogItem kTemplate[] = {
    {Kind::CentredLabel, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("dorvane::app::ui::AboutDialog", "Программа настройки уровнемера"), 78, 14,
     124, 8},
    {Kind::CentredLabel, AboutDialog::kVersionId, "", 111, 32, 57, 8},
    {Kind::DefaultButton, widgets::kIdOk, QT_TRANSLATE_NOOP("dorvane::app::ui::AboutDialog", "ОК"),
     113, 68, 50, 14},
};

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : widgets::TemplateDialog(staticMetaObject.className(),
                              QT_TRANSLATE_NOOP("dorvane::app::ui::AboutDialog", "О программе"),
                              277, 89, kTemplate, parent)
{
    widgets::FindControl<QLabel>(this, kVersionId)
        ->setText(tr(kAboutVersionFormat).arg(QString::fromStdString(app::GetProgramVersion())));
    LayOutControls();
}

} // namespace dorvane::app::ui
