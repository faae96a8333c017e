#pragma once

// "Поиск прибора": finds the gauges on the line by their polling addresses and lets the
// technician choose one. The scan (AddressScan) runs on a worker thread over the device the
// caller names; the caller must have closed the link's port first and opens it again
// afterwards. The first scan starts when the dialog is first shown, over addresses 0 to 15, or
// 0 to 63 with the check box; "Искать" starts another.
//
//   ScanDialog dialog(devicePath, this);
//   connect(&dialog, &ScanDialog::frameLogged, ...);   // the frames, for the event log
//   if (dialog.exec() == QDialog::Accepted) address = *dialog.ChosenAddress();

#include "link/AddressScan.h"
#include "widgets/ControlIds.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dorvane::windows
{

class ScanDialog : public QDialog
{
    Q_OBJECT

public:
    // Control ids (object names), for the owner and for tests.
    static constexpr int kWideRangeId = 3201;    // check box: addresses 0 to 63
    static constexpr int kProgressTextId = 3202; // "Адрес n из 16", then the outcome
    static constexpr int kProgressBarId = 3203;
    static constexpr int kListId = 3204;    // the gauges found
    static constexpr int kNotesId = 3205;   // one gauge at several addresses, garbled ones
    static constexpr int kSearchId = 3206;  // "Искать": a new scan
    static constexpr int kStopId = 3207;    // "Отмена": ends the running scan
    static constexpr int kChooseId = widgets::kIdOk; // "Выбрать": closes with the selected gauge
    static constexpr int kCloseId = 3208;   // "Закрыть": closes without a choice

    explicit ScanDialog(const QString& devicePath, QWidget* parent = nullptr);
    ~ScanDialog() override; // ends a running scan and waits for its thread

    // Starts a scan with the check box's range; a running one is ended first.
    void StartScan();
    // Ends the running scan; what it found stays listed.
    void CancelScan();
    bool Scanning() const { return scanning_; }

    // The gauge chosen when the dialog was accepted; nothing otherwise.
    std::optional<std::uint8_t> ChosenAddress() const;
    std::optional<link::FoundGauge> ChosenGauge() const { return chosen_; }
    // What the last scan found, in full once it has ended (Scanning() false).
    const link::ScanResult& LastResult() const { return result_; }

signals:
    // One frame line of the scan, as the link logs its frames (on the dialog's thread).
    void frameLogged(const QString& line);
    // A scan has ended: done, cancelled or the port failed.
    void scanFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void StopWorker();
    void OnProgress(int n, int count);
    void OnFound(const link::FoundGauge& gauge);
    void OnFinished(const link::ScanResult& result);
    void AddRow(const link::FoundGauge& gauge);
    void ShowNotes();
    void UpdateButtons();
    void Choose(QTreeWidgetItem* item);

    const QString devicePath_;
    QCheckBox* wideRange_;
    QLabel* progressText_;
    QProgressBar* progressBar_;
    QTreeWidget* list_;
    QLabel* notes_;
    QPushButton* search_;
    QPushButton* stop_;
    QPushButton* choose_;
    QPushButton* close_;

    std::shared_ptr<link::AddressScan> scan_; // the running scan, shared with its thread
    std::jthread worker_;
    unsigned generation_ = 0; // the scan whose reports are taken; older ones are dropped
    bool scanning_ = false;
    bool started_ = false; // the first show started a scan
    link::ScanResult result_;
    std::optional<link::FoundGauge> chosen_;
};

} // namespace dorvane::windows
