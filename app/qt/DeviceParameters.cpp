/*
 * Shows a device's seven float parameters in real-number edit boxes and writes accepted edits back
 * into params_. kParamMembers maps each field position to a DeviceParams member in the order of
 * kFieldIds, so the constructor, DoDataExchange and accept all walk the same indices. The
 * constructor copies the members into m_values and pushes them to the controls, and accept pulls
 * and checks them before copying them back. With no parameters read, the dialog shows a note
 * instead and starts from default parameters.
 */
#include "app/qt/DeviceParameters.h"

#include "widgets/ControlIds.h"
#include "widgets/DataExchange.h"

namespace
{

using Kind = DialogItem::Kind;

// Template 134, in dialog units. Labels stand left of their edit box, on its middle line.
constexpr DialogItem kTemplate[] = {
    {Kind::GroupBox, kNoControlId, QT_TRANSLATE_NOOP("DeviceParameters", "Основные параметры"), 7,
     7, 178, 154},
    {Kind::Label, kNoControlId, QT_TRANSLATE_NOOP("DeviceParameters", "Диаметр буйка [мм]"), 14, 31,
     113, 8},
    {Kind::RealEdit, DeviceParameters::kDiameterId, "", 131, 28, 40, 14},
    {Kind::Label, kNoControlId, QT_TRANSLATE_NOOP("DeviceParameters", "Масса буйка   [грамм]"), 14,
     49, 113, 8},
    {Kind::RealEdit, DeviceParameters::kMassId, "", 131, 46, 40, 14},
    {Kind::Label, kNoControlId, QT_TRANSLATE_NOOP("DeviceParameters", "Длина буйка  [мм]"), 14, 67,
     113, 8},
    {Kind::RealEdit, DeviceParameters::kLengthId, "", 131, 64, 40, 14},
    {Kind::Label, kNoControlId, QT_TRANSLATE_NOOP("DeviceParameters", "Плотность жидкости [кг/м3]"),
     14, 85, 113, 8},
    {Kind::RealEdit, DeviceParameters::kLiquidDensityId, "", 131, 82, 40, 14},
    {Kind::Label, kNoControlId, QT_TRANSLATE_NOOP("DeviceParameters", "Плотность газа [кг/м3]"), 14,
     103, 113, 8},
    {Kind::RealEdit, DeviceParameters::kGasDensityId, "", 131, 100, 40, 14},
    {Kind::Label, kNoControlId, QT_TRANSLATE_NOOP("DeviceParameters", "Уровень 0%   [грамм]"), 14,
     121, 113, 8},
    {Kind::RealEdit, DeviceParameters::kLevel0WeightId, "", 131, 118, 40, 14},
    {Kind::Label, kNoControlId, QT_TRANSLATE_NOOP("DeviceParameters", "Уровень 100%   [грамм]"), 14,
     139, 113, 8},
    {Kind::RealEdit, DeviceParameters::kLevel100WeightId, "", 131, 136, 40, 14},
    {Kind::DefaultButton, kIdOk, QT_TRANSLATE_NOOP("DeviceParameters", "OK"), 32, 184, 50, 14},
    {Kind::Button, kIdCancel, QT_TRANSLATE_NOOP("DeviceParameters", "Cancel"), 110, 184, 50, 14},
};

// Sits below the group box and is added only when the parameters could not be read.
constexpr DialogItem kNotReadNote = {
    Kind::Label, DeviceParameters::kNotReadNoteId, kParamsNotReadNote, 7, 167, 179, 8};

// The members in the order of the fields.
constexpr float DeviceParams::*kParamMembers[] = {
    &DeviceParams::displacerDiameter, &DeviceParams::displacerMass, &DeviceParams::displacerLength,
    &DeviceParams::liquidDensity,     &DeviceParams::gasDensity,    &DeviceParams::level0Weight,
    &DeviceParams::level100Weight,
};
// Keeps the member table and the field ids the same length, because every loop indexes both with
// one counter.
static_assert(std::size(kParamMembers) == DeviceParameters::kFieldIds.size());

} // namespace

DeviceParameters::DeviceParameters(const std::optional<DeviceParams>& current, QWidget* parent)
    : TemplateDialog(staticMetaObject.className(),
                     QT_TRANSLATE_NOOP("DeviceParameters", "Параметры"), 193, 205, kTemplate,
                     parent),
      params_(current.value_or(DeviceParams{}))
{
    // Without parameters, the edit boxes are not filled here; the note is added instead.
    if (!current)
    {
        AddItem(kNotReadNote);
        return;
    }
    for (std::size_t i = 0; i < m_values.size(); ++i)
        m_values[i] = params_.*kParamMembers[i];
    UpdateData(false);
}

void DeviceParameters::DoDataExchange(DataExchange& exchange)
{
    for (std::size_t i = 0; i < kFieldIds.size(); ++i)
        exchange.Real(kFieldIds[i], m_values[i]);
}

void DeviceParameters::accept()
{
    // When UpdateData(true) fails, the dialog stays open and params_ keeps its earlier values.
    if (!UpdateData(true))
        return;
    for (std::size_t i = 0; i < m_values.size(); ++i)
        params_.*kParamMembers[i] = m_values[i];
    TemplateDialog::accept();
}
