#pragma once

// The calibration dialog's live readings recorded to a CSV file as they come: comma-separated,
// a point as decimal separator, UTF-8 with a byte-order mark (without one, spreadsheets read
// the Russian column names as another code page). The first line names the columns, so that
// a spreadsheet or a database import takes it as the header; every reading's line ends with
// the gauge's device id and tag, so files of several gauges can be put together. Each line is
// written through to the file at once, so the file holds every whole line whenever it is
// looked at or the program is stopped.

#include <string>

namespace dorvane::calib::ui
{

struct LiveCsvRow
{
    std::string time; // ISO 8601, local with its offset
    double strainCode = 0;
    double tempCode = 0;
    double temperature = 0;  // °C
    double weight = 0;       // g, by the dialog's current coefficients
    double levelPercent = 0; // %
    double levelMm = 0;      // mm
    double current = 0;      // mA
    bool strainStable = false;
    bool tempStable = false;
};

class LiveCsvFile
{
public:
    LiveCsvFile() = default;
    ~LiveCsvFile(); // closes
    LiveCsvFile(const LiveCsvFile&) = delete;
    LiveCsvFile& operator=(const LiveCsvFile&) = delete;

    // Creates the file (replacing a regular file there; anything else is refused without
    // waiting) and writes the header. deviceId and tag go into every reading's line. False
    // with the system's reason in error.
    bool Open(const std::string& path, const std::string& deviceId, const std::string& tag,
              std::string& error);
    // One reading. False with the reason when it could not be written whole.
    bool Write(const LiveCsvRow& row, std::string& error);
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    int Rows() const { return rows_; }

    // A field as CSV has it: quoted (quotes doubled) when it holds a comma, a quote or a line end.
    static std::string Field(const std::string& text);
    // The line of a reading of the gauge named (with its line end); a value that is not a
    // finite number is an empty field.
    static std::string Line(const LiveCsvRow& row, const std::string& deviceId,
                            const std::string& tag);

private:
    bool WriteText(const std::string& text, std::string& error);

    int fd_ = -1;
    std::string path_;
    std::string deviceId_;
    std::string tag_;
    int rows_ = 0;
};

// The header line without its line end (the file starts with kUtf8Mark before it).
inline constexpr const char* kLiveCsvColumns =
    "Время,Код тензодатчика,Код температуры,Температура (°C),Вес (г),Уровень (%),Уровень (мм),"
    "Ток (мА),Тензодатчик стабилен,Температура стабильна,Прибор,Метка";
inline constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

} // namespace dorvane::calib::ui
