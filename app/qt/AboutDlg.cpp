/*
 * Builds the about box under the CAboutDlg translation context from a template of a centred name,
 * an empty version label and an OK button. The constructor fills the version label, found by its
 * id, with the translated version line and then lays out the controls.
 */
#include "app/qt/AboutDlg.h"

#include "app/Logger.h"
#include "app/qt/ControlIds.h"

#include <QLabel>

namespace
{

using Kind = DialogItem::Kind;

// Template 100, in dialog units; the version line gets its text at initialisation.
constexpr DialogItem kTemplate[] = {
    {Kind::CentredLabel, kNoControlId,
     QT_TRANSLATE_NOOP("CAboutDlg", "Программа настройки уровнемера"), 78, 14, 124, 8},
    {Kind::CentredLabel, CAboutDlg::kVersionId, "", 111, 32, 57, 8},
    {Kind::DefaultButton, kIdOk, QT_TRANSLATE_NOOP("CAboutDlg", "ОК"), 113, 68, 50, 14},
};

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : TemplateDialog(staticMetaObject.className(), QT_TRANSLATE_NOOP("CAboutDlg", "О программе"),
                     277, 89, kTemplate, parent)
{
    FindControl<QLabel>(this, kVersionId)
        ->setText(tr(kAboutVersionFormat).arg(QString::fromStdString(GetProgramVersion())));
    LayOutControls();
}
