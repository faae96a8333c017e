/*
 * Collects the details a calibration certificate needs and offers them again next time.
 * AskCertificateDetails reads the five names from the program settings and the ambient conditions
 * from two statics that last for the run, and shows CertificateDetailsDialog filled with them.
 * When the user accepts, it takes Details(), puts the conditions back in the statics and, outside
 * the tour profile, writes the names to the settings. The dialog keeps OK disabled until the
 * technician and place are non-blank and both number fields pass ParseOptionalNumber, which
 * Details() also uses to read them.
 */
#include "calib/qt/CertificateDetailsDialog.h"

#include "calib/qt/Tr.h"
#include "core/EventLog.h"
#include "core/Profile.h"
#include "core/SettingsStore.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace dorvane::calib::ui
{

namespace
{
// Makes a text field owned by parent and names it by its id, as the dialog's other controls are
// named, so code can find it by object name.
QLineEdit* Field(QWidget* parent, const std::string& text, int id)
{
    auto* field = new QLineEdit(QString::fromStdString(text), parent);
    // No longer than the settings give back: what is saved is used next time.
    field->setMaxLength(core::kSettingTextLimit);
    field->setObjectName(QString::number(id));
    return field;
}

// An absent value gives an empty field, which ParseOptionalNumber reads back as nullopt; a value
// of 21.5 shows as "21.5".
QString NumberText(const std::optional<double>& value)
{
    return value ? QString::number(*value) : QString();
}

// The ambient conditions given last in this run: a second certificate of the same work takes
// them again, the next day's work does not find yesterday's.
std::optional<double>& LastTemperature()
{
    static std::optional<double> value;
    return value;
}

std::optional<double>& LastHumidity()
{
    static std::optional<double> value;
    return value;
}
} // namespace

// Resets value first, so a false return or an empty text always leaves it nullopt; Details()
// relies on that when it ignores the result.
bool ParseOptionalNumber(const QString& text, double low, double high,
                         std::optional<double>& value)
{
    QString t = text.trimmed();
    value.reset();
    if (t.isEmpty())
        return true;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Rejects NaN and infinities as well as numbers outside the closed range: with humidity's
    // 0..100, "100" passes and "100,1" fails.
    if (!ok || !std::isfinite(v) || v < low || v > high)
        return false;
    value = v;
    return true;
}

// The five name fields get the settings' length limit through Field; the two number fields do not,
// since their values never go to the settings.
CertificateDetailsDialog::CertificateDetailsDialog(const CertificateDetails& offered,
                                                   QWidget* parent)
    : QDialog(parent), technician_(Field(this, offered.technician, kTechnicianId)),
      place_(Field(this, offered.place, kPlaceId)),
      customer_(Field(this, offered.customer, kCustomerId)),
      laboratory_(Field(this, offered.laboratory, kLaboratoryId)),
      signatory_(Field(this, offered.signatory, kSignatoryId)),
      temperature_(new QLineEdit(NumberText(offered.ambientTemperature), this)),
      humidity_(new QLineEdit(NumberText(offered.ambientHumidity), this))
{
    setWindowTitle(Tr::tr("Сертификат калибровки"));
    temperature_->setObjectName(QString::number(kTemperatureId));
    humidity_->setObjectName(QString::number(kHumidityId));
    technician_->setMinimumWidth(technician_->fontMetrics().horizontalAdvance(QLatin1Char('m')) *
                                 28);

    auto* form = new QFormLayout;
    form->addRow(Tr::tr("Техник (фамилия, инициалы):"), technician_);
    form->addRow(Tr::tr("Место работ:"), place_);
    form->addRow(Tr::tr("Заказчик:"), customer_);
    form->addRow(Tr::tr("Исполнитель (организация, адрес):"), laboratory_);
    form->addRow(Tr::tr("Утверждает (необязательно):"), signatory_);
    form->addRow(Tr::tr("Температура воздуха, °C (необязательно):"), temperature_);
    form->addRow(Tr::tr("Влажность воздуха, % (необязательно):"), humidity_);
    auto* note = new QLabel(
        Tr::tr("Указываются в сертификате. Имена предлагаются в следующий раз снова."), this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(Tr::tr("Продолжить"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QString::number(kOkId));
    buttons->addButton(Tr::tr("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);

    // Decides whether OK may be pressed; only the two needed names and the two numbers count, so
    // customer, laboratory and signatory are not connected to it.
    const auto update = [this]
    {
        std::optional<double> ignored;
        ok_->setEnabled(!technician_->text().trimmed().isEmpty() &&
                        !place_->text().trimmed().isEmpty() &&
                        ParseOptionalNumber(temperature_->text(), kLowestTemperature,
                                            kHighestTemperature, ignored) &&
                        ParseOptionalNumber(humidity_->text(), 0, 100, ignored));
    };
    for (QLineEdit* field : {technician_, place_, temperature_, humidity_})
        connect(field, &QLineEdit::textChanged, this, update);
    // Runs once so the button starts in the right state for the offered values, e.g. disabled when
    // the settings held no technician.
    update();
}

CertificateDetails CertificateDetailsDialog::Details() const
{
    CertificateDetails d;
    d.technician = technician_->text().trimmed().toStdString();
    d.place = place_->text().trimmed().toStdString();
    d.customer = customer_->text().trimmed().toStdString();
    d.laboratory = laboratory_->text().trimmed().toStdString();
    d.signatory = signatory_->text().trimmed().toStdString();
    // The result is ignored: OK is only enabled when both numbers parse, and invalid text would
    // leave the field nullopt anyway.
    ParseOptionalNumber(temperature_->text(), kLowestTemperature, kHighestTemperature,
                        d.ambientTemperature);
    ParseOptionalNumber(humidity_->text(), 0, 100, d.ambientHumidity);
    return d;
}

bool AskCertificateDetails(QWidget* parent, CertificateDetails& details)
{
    const core::SettingsStore settings = core::SettingsStore::ProgramSettings();
    // An over-long value is not offered; the log says why.
    std::vector<core::SettingCorrection> corrections;
    CertificateDetails offered;
    offered.technician = settings.ReadSettingText(core::kCertificateTechnicianValue, corrections);
    offered.place = settings.ReadSettingText(core::kCertificatePlaceValue, corrections);
    offered.customer = settings.ReadSettingText(core::kCertificateCustomerValue, corrections);
    offered.laboratory = settings.ReadSettingText(core::kCertificateLaboratoryValue, corrections);
    offered.signatory = settings.ReadSettingText(core::kCertificateSignatoryValue, corrections);
    offered.ambientTemperature = LastTemperature();
    offered.ambientHumidity = LastHumidity();
    // Corrections are logged before the dialog opens, each naming the settings file.
    for (const core::SettingCorrection& correction : corrections)
        core::InstalledEventLog().WriteText(correction.Text(settings.FilePath().toStdString()));
    CertificateDetailsDialog dialog(offered, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    details = dialog.Details();
    // The conditions are remembered even in the tour profile, since they stay in memory for this
    // run only.
    LastTemperature() = details.ambientTemperature;
    LastHumidity() = details.ambientHumidity;
    // The tour profile leaves here, before any name reaches the settings file.
    if (core::InstalledProfile().kind == core::ProfileKind::Tour)
        return true;
    const std::pair<const char*, const std::string*> kept[] = {
        {core::kCertificateTechnicianValue, &details.technician},
        {core::kCertificatePlaceValue, &details.place},
        {core::kCertificateCustomerValue, &details.customer},
        {core::kCertificateLaboratoryValue, &details.laboratory},
        {core::kCertificateSignatoryValue, &details.signatory},
    };
    bool saved = true;
    // The write comes before && saved so every name is attempted even after one fails; saved ends
    // false if any write failed.
    for (const auto& [name, value] : kept)
        saved = settings.WriteSettingText(name, *value) && saved;
    // A failed save still returns true: the details serve this certificate, and only the next time
    // must they be typed again.
    if (!saved)
        QMessageBox::warning(parent, dialog.windowTitle(),
                             Tr::tr("Имена для сертификата не сохранены в файле настроек %1: в "
                                    "следующий раз их придётся ввести снова.")
                                 .arg(settings.FilePath()));
    return true;
}

} // namespace dorvane::calib::ui
