#include "app/qt/AboutDialog.h"

#include "app/EventLog.h"
#include "widgets/ControlIds.h"

#include <QLabel>

namespace
{

using Kind = DialogItem::Kind;

// Template 100, in dialog units; the version line gets its text at initialisation.
constexpr DialogItem kTemplate[] = {
    {Kind::CentredLabel, kNoControlId,
     QT_TRANSLATE_NOOP("AboutDialog", "Программа настройки уровнемера"), 78, 14, 124, 8},
    {Kind::CentredLabel, AboutDialog::kVersionId, "", 111, 32, 57, 8},
    {Kind::DefaultButton, kIdOk, QT_TRANSLATE_NOOP("AboutDialog", "ОК"), 113, 68, 50, 14},
};

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : TemplateDialog(staticMetaObject.className(), QT_TRANSLATE_NOOP("AboutDialog", "О программе"),
                     277, 89, kTemplate, parent)
{
    FindControl<QLabel>(this, kVersionId)
        ->setText(tr(kAboutVersionFormat).arg(QString::fromStdString(GetProgramVersion())));
    LayOutControls();
}
