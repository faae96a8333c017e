#pragma once

#include "records/GaugeRestore.h"
#include "records/RecordCompare.h"

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QTableWidget;

namespace dorvane::windows
{

// A backup compared with the gauge, side by side: every field that differs with the file's
// value and the gauge's. After a restore it also says how each written part ended, and each
// row what became of its field ("не записано" for what the gauge cannot write).
class RecordCompareDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kSourcesId = 1101; // the file and the gauge compared
    static constexpr int kPartsId = 1102;   // after a restore: the outcome of each part
    static constexpr int kSummaryId = 1103; // no difference, or how many
    static constexpr int kTableId = 1104;

    // differences: CompareImages(file, gauge, read). parts: the restore's, or nullptr for a
    // comparison alone.
    RecordCompareDialog(const QString& title, const QString& sources,
                        const std::vector<records::RecordDifference>& differences,
                        const std::vector<records::RestorePart>* parts, QWidget* parent = nullptr);

    QTableWidget* Table() const { return table_; }
    // The line of the outcomes of the parts ("" for a comparison alone).
    QString PartsText() const;
    QString SummaryText() const;

private:
    QLabel* parts_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
};

// The field's name as the windows show it: "Масса буйка [грамм]", "Точка 4: вес [грамм]".
QString RecordFieldTitle(const std::string& field);
// How a written part ended, as a sentence: "Параметры записаны и подтверждены прибором."
QString RestorePartText(const records::RestorePart& part);
// What became of a field after a restore: "не записано", "подтверждено", ...
QString RestoreNoteText(records::RestoreNote note);
// The unread parts of RecordPartsUnread in the windows' words, joined by commas.
QString RecordPartsText(const std::vector<std::string>& parts);

inline constexpr const char* kCompareTitle =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Сравнение с файлом");
inline constexpr const char* kRestoreTitle =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Восстановление из файла");

} // namespace dorvane::windows
