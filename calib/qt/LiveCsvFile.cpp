/*
 * Writes live readings to a CSV file through a POSIX descriptor, one write call per line with no
 * buffer in between. Open checks the path, creates or empties the file and writes the byte-order
 * mark and the header. Write formats a row with Line and appends it. Close or the destructor
 * releases the descriptor. Line builds each row from Field for text and Number for values.
 */
#include "calib/qt/LiveCsvFile.h"

#include "base/TextFormat.h"

#include <cerrno>
#include <cmath>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane::calib::ui
{

namespace
{
std::string ErrorText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// A NaN or infinite value becomes an empty field, so a missing reading leaves a gap in the row
// instead of the text nan.
std::string Number(const char* format, double value)
{
    return std::isfinite(value) ? base::FormatText(format, value) : std::string();
}
} // namespace

LiveCsvFile::~LiveCsvFile()
{
    Close();
}

bool LiveCsvFile::Open(const std::string& path, const std::string& deviceId, const std::string& tag,
                       std::string& error)
{
    // Closing first lets one object be opened again on a new path; an Open that fails leaves it
    // closed.
    Close();
    // Never waits on what is not a regular file (a named pipe without a reader, a device).
    struct stat status
    {
    };
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        error = S_ISDIR(status.st_mode) ? ErrorText(EISDIR) : "not a regular file";
        return false;
    }
    // O_NONBLOCK keeps the open from waiting if the path has become something else since stat;
    // fstat on the descriptor then checks what was really opened.
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
    {
        error = ErrorText(errno);
        return false;
    }
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        error = "not a regular file";
        close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    deviceId_ = deviceId;
    tag_ = tag;
    // rows_ counts readings only; the header written next is not counted.
    rows_ = 0;
    if (WriteText(std::string(kUtf8Mark) + kLiveCsvColumns + "\r\n", error))
        return true;
    Close();
    return false;
}

bool LiveCsvFile::Write(const LiveCsvRow& row, std::string& error)
{
    if (!IsOpen())
    {
        error = "not open";
        return false;
    }
    if (!WriteText(Line(row, deviceId_, tag_), error))
        return false;
    ++rows_;
    return true;
}

void LiveCsvFile::Close()
{
    if (fd_ >= 0)
        close(fd_);
    // Resetting to -1 means a second Close, such as the destructor's after an explicit one, does
    // nothing.
    fd_ = -1;
}

bool LiveCsvFile::WriteText(const std::string& text, std::string& error)
{
    std::string_view rest = text;
    // write may take only part of the text, so the loop carries on from where it stopped; an
    // interrupted call is retried, and a write of 0 bytes is reported as EIO.
    while (!rest.empty())
    {
        const ssize_t written = write(fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            error = ErrorText(written == 0 ? EIO : errno);
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string LiveCsvFile::Field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string LiveCsvFile::Line(const LiveCsvRow& row, const std::string& deviceId,
                              const std::string& tag)
{
    return Field(row.time) + "," + Number("%.4f", row.strainCode) + "," +
           Number("%.4f", row.tempCode) + "," + Number("%.3f", row.temperature) + "," +
           Number("%.3f", row.weight) + "," + Number("%.3f", row.levelPercent) + "," +
           Number("%.2f", row.levelMm) + "," + Number("%.4f", row.current) + "," +
           (row.strainStable ? "1" : "0") + "," + (row.tempStable ? "1" : "0") + "," +
           Field(deviceId) + "," + Field(tag) + "\r\n";
}

} // namespace dorvane::calib::ui
