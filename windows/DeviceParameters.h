#pragma once

#include "link/DeviceImage.h"
#include "widgets/TemplateDialog.h"

#include <array>
#include <optional>

namespace dorvane::windows
{

// The dialog "Параметры": the gauge's seven measurement parameters. It only copies values:
// the owner hands in what the link read from the gauge and, after OK, hands Params() to the
// link as a write job; Cancel changes nothing.
//
//     DeviceParameters dialog(read.params ? std::optional(image.params) : std::nullopt, this);
//     if (dialog.exec() == QDialog::Accepted)
//         link.WriteParams(dialog.Params());
class DeviceParameters : public widgets::TemplateDialog
{
    Q_OBJECT

public:
    static constexpr int kDiameterId = 1029;
    static constexpr int kMassId = 1030;
    static constexpr int kLengthId = 1031;
    static constexpr int kLiquidDensityId = 1032;
    static constexpr int kGasDensityId = 1033;
    static constexpr int kLevel0WeightId = 1034;
    static constexpr int kLevel100WeightId = 1009;
    // The line saying that the fields are empty because the gauge's values were not read.
    static constexpr int kNotReadNoteId = 1035;

    // The fields in the order of link::kParamFields, which is also the order they are checked
    // in.
    static constexpr std::array<int, 7> kFieldIds = {
        kDiameterId,   kMassId,         kLengthId,        kLiquidDensityId,
        kGasDensityId, kLevel0WeightId, kLevel100WeightId};

    // current: the parameters read from the gauge in this connection (PartsRead().params).
    // Without them the fields start empty and a note says why, so that nothing unread can go
    // back to the gauge as zeros: OK then takes only seven typed values.
    explicit DeviceParameters(const std::optional<link::DeviceParams>& current,
                              QWidget* parent = nullptr);

    // The seven values taken by OK; before that, the ones handed in (zeros when none were).
    const link::DeviceParams& Params() const { return params_; }

public slots:
    void accept() override; // OnOK: every field checked before anything is taken

protected:
    void DoDataExchange(widgets::DataExchange& exchange) override;

private:
    link::DeviceParams params_;
    std::array<float, 7> values_{};
};

inline constexpr const char* kParamsNotReadNote =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Параметры из прибора не прочитаны.");

} // namespace dorvane::windows
