/*
 * Lays out seven real-number fields from a template, fills them with the parameters read from the
 * gauge and takes them back on OK. Values move between link::DeviceParams and values_ through the
 * member pointers of link::kParamFields. They move between values_ and the fields through
 * DoDataExchange. Both use the same index, so kFieldIds, kParamFields and values_ must stay in one
 * order.
 */
#include "windows/DeviceParameters.h"

#include "link/ParamFields.h"
#include "widgets/ControlIds.h"
#include "widgets/DataExchange.h"
#include "windows/Tr.h"

namespace dorvane::windows
{

namespace
{

using Kind = widgets::DialogItem::Kind;

// Template 134, in dialog units. Labels stand left of their edit box, on its middle line.
constexpr widgets::DialogItem kTemplate[] = {
    {Kind::GroupBox, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Основные параметры"), 7, 7, 178, 154},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Диаметр буйка [мм]"), 14, 31, 113, 8},
    {Kind::RealEdit, DeviceParameters::kDiameterId, "", 131, 28, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Масса буйка   [грамм]"), 14, 49, 113, 8},
    {Kind::RealEdit, DeviceParameters::kMassId, "", 131, 46, 40, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Длина буйка  [мм]"),
     14, 67, 113, 8},
    {Kind::RealEdit, DeviceParameters::kLengthId, "", 131, 64, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Плотность жидкости [кг/м3]"), 14, 85, 113, 8},
    {Kind::RealEdit, DeviceParameters::kLiquidDensityId, "", 131, 82, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Плотность газа [кг/м3]"), 14, 103, 113, 8},
    {Kind::RealEdit, DeviceParameters::kGasDensityId, "", 131, 100, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 0%   [грамм]"), 14, 121, 113, 8},
    {Kind::RealEdit, DeviceParameters::kLevel0WeightId, "", 131, 118, 40, 14},
    {Kind::Label, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Уровень 100%   [грамм]"), 14, 139, 113, 8},
    {Kind::RealEdit, DeviceParameters::kLevel100WeightId, "", 131, 136, 40, 14},
    {Kind::DefaultButton, widgets::kIdOk, QT_TRANSLATE_NOOP("Dorvane::Windows", "OK"), 32, 184, 50,
     14},
    {Kind::Button, widgets::kIdCancel, QT_TRANSLATE_NOOP("Dorvane::Windows", "Cancel"), 110, 184,
     50, 14},
};

// Added only when no parameters were handed in. It sits under the group box, which ends at 161,
// and above the buttons at 184.
constexpr widgets::DialogItem kNotReadNote = {
    Kind::Label, DeviceParameters::kNotReadNoteId, kParamsNotReadNote, 7, 167, 179, 8};

// The fields stand in the order of the parameters' table.
static_assert(link::kParamCount == DeviceParameters::kFieldIds.size());

} // namespace

DeviceParameters::DeviceParameters(const std::optional<link::DeviceParams>& current,
                                   QWidget* parent)
    : widgets::TemplateDialog(&Tr::tr, QT_TRANSLATE_NOOP("Dorvane::Windows", "Параметры"), 193, 205,
                              kTemplate, parent),
      params_(current.value_or(link::DeviceParams{}))
{
    // Without current, params_ stays a default DeviceParams and UpdateData(false) is never called,
    // so the fields start empty instead of showing zeros.
    if (!current)
    {
        AddItem(kNotReadNote);
        return;
    }
    for (std::size_t i = 0; i < values_.size(); ++i)
        values_[i] = params_.*link::kParamFields[i].member;
    UpdateData(false);
}

void DeviceParameters::DoDataExchange(widgets::DataExchange& exchange)
{
    for (std::size_t i = 0; i < kFieldIds.size(); ++i)
        exchange.Real(kFieldIds[i], values_[i]);
}

void DeviceParameters::accept()
{
    // UpdateData(true) fails when a field does not hold a valid number, and the dialog then stays
    // open. params_ is copied only after every field was taken, so a failed OK leaves params_
    // unchanged.
    if (!UpdateData(true))
        return;
    for (std::size_t i = 0; i < values_.size(); ++i)
        params_.*link::kParamFields[i].member = values_[i];
    widgets::TemplateDialog::accept();
}

} // namespace dorvane::windows
