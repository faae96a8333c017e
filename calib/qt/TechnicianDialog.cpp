/*
 * Gets the technician's name and the place of work for certificates, and asks only when the
 * settings lack one. TechnicianAndPlace reads both from the program settings and returns them at
 * once if both are set; otherwise it shows TechnicianDialog filled with what was read and writes
 * the answers back. The dialog keeps Save disabled until both fields hold non-blank text, and its
 * getters return the trimmed text.
 */
#include "calib/qt/TechnicianDialog.h"

#include "calib/qt/Tr.h"
#include "core/EventLog.h"
#include "core/SettingsStore.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvane::calib::ui
{

// Takes the values read from the settings, so a value that was stored shows up already filled in.
TechnicianDialog::TechnicianDialog(const std::string& technician, const std::string& place,
                                   QWidget* parent)
    : QDialog(parent), technician_(new QLineEdit(QString::fromStdString(technician), this)),
      place_(new QLineEdit(QString::fromStdString(place), this))
{
    setWindowTitle(Tr::tr("Сертификат калибровки"));
    // No longer than the settings give back: what is saved is used next time.
    technician_->setMaxLength(core::kSettingTextLimit);
    place_->setMaxLength(core::kSettingTextLimit);
    technician_->setObjectName(QString::number(kTechnicianId));
    place_->setObjectName(QString::number(kPlaceId));
    technician_->setMinimumWidth(technician_->fontMetrics().horizontalAdvance(QLatin1Char('m')) *
                                 28);

    auto* form = new QFormLayout;
    form->addRow(Tr::tr("Техник (фамилия, инициалы):"), technician_);
    form->addRow(Tr::tr("Место работ:"), place_);
    auto* note =
        new QLabel(Tr::tr("Указываются в сертификате; спрашиваются один раз и сохраняются в "
                          "настройках программы."),
                   this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(Tr::tr("Сохранить"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QString::number(kOkId));
    buttons->addButton(Tr::tr("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);

    const auto update = [this]
    {
        ok_->setEnabled(!technician_->text().trimmed().isEmpty() &&
                        !place_->text().trimmed().isEmpty());
    };
    connect(technician_, &QLineEdit::textChanged, this, update);
    connect(place_, &QLineEdit::textChanged, this, update);
    // Sets the starting state, e.g. Save disabled when the settings held neither value.
    update();
}

std::string TechnicianDialog::Technician() const
{
    return technician_->text().trimmed().toStdString();
}

std::string TechnicianDialog::Place() const
{
    return place_->text().trimmed().toStdString();
}

bool TechnicianAndPlace(QWidget* parent, std::string& technician, std::string& place)
{
    const core::SettingsStore settings = core::SettingsStore::ProgramSettings();
    // An over-long value is not used (the dialog asks for it again); the log says why.
    std::vector<core::SettingCorrection> corrections;
    technician = settings.ReadSettingText(core::kCertificateTechnicianValue, corrections);
    place = settings.ReadSettingText(core::kCertificatePlaceValue, corrections);
    // Corrections are logged before any asking, each naming the settings file.
    for (const core::SettingCorrection& correction : corrections)
        core::InstalledEventLog().WriteText(correction.Text(settings.FilePath().toStdString()));
    // When both values are present no dialog opens; an empty one opens it with the other already
    // filled in.
    if (!technician.empty() && !place.empty())
        return true;
    TechnicianDialog dialog(technician, place, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    technician = dialog.Technician();
    place = dialog.Place();
    // Both writes are attempted even when the first fails, because the second call comes before &&
    // saved.
    bool saved = settings.WriteSettingText(core::kCertificateTechnicianValue, technician);
    saved = settings.WriteSettingText(core::kCertificatePlaceValue, place) && saved;
    // A failed save still returns true with the answers; only the next time are they asked for
    // again.
    if (!saved)
        QMessageBox::warning(parent, dialog.windowTitle(),
                             Tr::tr("Техник и место не сохранены в файле настроек %1: "
                                    "в следующий раз они будут спрошены снова.")
                                 .arg(settings.FilePath()));
    return true;
}

} // namespace dorvane::calib::ui
