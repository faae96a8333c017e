#include "core/EventLog.h"
#include "core/Profile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace dorvane::base;
using namespace dorvane::core;

namespace fs = std::filesystem;

namespace
{

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void AppendRaw(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class EventLogTest : public ::testing::Test
{
protected:
    QTemporaryDir dir_;
    fs::path Documents() const { return fs::path(dir_.path().toStdString()) / "Documents"; }
    fs::path LogFile() const { return Documents() / "Dorvane" / "dorvane.log"; }
    fs::path TrimTemp() const { return LogFile().string() + kLogTrimTempSuffix; }
    static void NoError(const std::string& text) { ADD_FAILURE() << "folder error: " << text; }
};

// "dd.mm.yyyy hh:mm:ss " at the start of the text.
bool StartsWithStamp(std::string_view text)
{
    constexpr std::string_view shape = "00.00.0000 00:00:00 ";
    if (text.size() < shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                            : text[i] != shape[i])
            return false;
    return true;
}

// The log text with every entry's time stamp replaced by "T ".
std::string MaskStamps(std::string text)
{
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
        if (StartsWithStamp(std::string_view(text).substr(at + 2)))
            text.replace(at + 2, 20, "T ");
    return text;
}

const std::string kStopEntryTail =
    " Программа остановлена\r\n-------------------------------------------------";

} // namespace

TEST(LogEntryFormat, PadsDateAndTimeFields)
{
    struct Case
    {
        int day, month, year, hour, minute, second;
        const char* expected;
    };
    const Case cases[] = {
        {2, 1, 2026, 3, 4, 5, "\r\n02.01.2026 03:04:05 msg"},
        {31, 12, 1999, 23, 59, 59, "\r\n31.12.1999 23:59:59 msg"},
        {9, 9, 987, 0, 0, 0, "\r\n09.09.0987 00:00:00 msg"},
    };
    for (const Case& c : cases)
    {
        std::tm t{};
        t.tm_mday = c.day;
        t.tm_mon = c.month - 1;
        t.tm_year = c.year - 1900;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(EventLog::FormatEntry(t, "msg"), c.expected);
    }
}

TEST(ProgramVersion, IsMajorDotMinor)
{
    EXPECT_EQ(GetProgramVersion(), "0.5");
}

TEST_F(EventLogTest, RunWritesStartEntriesAndStopEntryInUtf8)
{
    std::string path;
    {
        EventLog log;
        InstallEventLog(&log);
        log.Write("до старта %d", 1);
        InstalledEventLog().Write("тоже до старта");
        EXPECT_FALSE(fs::exists(Documents())) << "a write before Start must leave nothing behind";
        EXPECT_EQ(log.LogPath(), "");

        log.Start(Documents().string(), NoError); // also creates the missing documents folder
        path = log.LogPath();
        EXPECT_EQ(path, LogFile().string());
        InstalledEventLog().Write("Проверка %d %s %.2f", 42, "журнала", 2.5);
    }
    EXPECT_EQ(InstalledEventLog().LogPath(), "") << "a destroyed logger must uninstall itself";
    InstalledEventLog().Write("после остановки"); // dropped, no crash

    const std::string text = ReadAll(path);
    EXPECT_EQ(MaskStamps(text), "\r\nT Программа запущена - версия 0.5"
                                "\r\nT Проверка 42 журнала 2.50"
                                "\r\nT Программа остановлена\r\n" +
                                    std::string(49, '-'));
    // UTF-8 without a byte-order mark: "П" is D0 9F, and the file begins with CR LF.
    EXPECT_NE(text.find("\xD0\x9F\xD1\x80\xD0\xBE"), std::string::npos);
    EXPECT_EQ(text.substr(0, 2), "\r\n");
}

// Practice and the tour say so on every entry of their log, its start and stop included; the
// real profile's entries stay as they were.
TEST_F(EventLogTest, ALogStartedOutsideTheRealProfileMarksEveryEntry)
{
    struct Case
    {
        ProfileKind kind;
        std::string mark;
    };
    const Case cases[] = {{ProfileKind::Real, ""},
                          {ProfileKind::Practice, "ИМИТАЦИЯ: "},
                          {ProfileKind::Tour, "ИМИТАЦИЯ: "}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.kind));
        fs::remove_all(Documents());
        Profile profile;
        profile.kind = c.kind;
        InstallProfile(profile);
        {
            EventLog log;
            log.Start(Documents().string(), NoError);
            log.Write("Проверка %d", 1);
        }
        InstallProfile({});
        EXPECT_EQ(MaskStamps(ReadAll(LogFile())), "\r\nT " + c.mark +
                                                      "Программа запущена - версия 0.5"
                                                      "\r\nT " +
                                                      c.mark + "Проверка 1\r\nT " + c.mark +
                                                      "Программа остановлена\r\n" +
                                                      std::string(49, '-'));
    }
}

TEST_F(EventLogTest, FolderThatCannotBeCreatedIsReportedAndEntriesDropped)
{
    fs::create_directories(Documents());
    AppendRaw(Documents() / "Dorvane", "a file where the folder should be");
    std::vector<std::string> reports;
    std::vector<std::string> reasons;
    {
        EventLog log;
        log.SetWriteFailureNotice([&](const LogWriteFailure& failure)
                                  { reasons.push_back(failure.reasonRu); });
        log.Start(Documents().string(), [&](const std::string& text) { reports.push_back(text); });
        EXPECT_EQ(log.LogPath(), LogFile().string());
        log.Write("lost");
    }
    EXPECT_EQ(reasons, std::vector<std::string>{"нет каталога журнала"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (Documents() / "Dorvane").string()) << "the folder it could not make";
    EXPECT_TRUE(fs::is_regular_file(Documents() / "Dorvane"));
}

namespace
{
// Lowers the largest file this process may write to bytes (a write past it fails with "File
// too large" instead of raising SIGXFSZ) until destroyed.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousSignal_)(int) = SIG_DFL;
};
} // namespace

// An entry that cannot be written is told once, with the reason, outside the logger's lock
// (the notice itself writes to the log and reads its path); the logger goes on trying, and
// entries go in again once the cause is gone. Only a regular file is written: a link to a
// device is refused as it stands, and /dev/full never sees a write.
TEST_F(EventLogTest, WriteFailureIsNoticedOnceAndLoggingGoesOn)
{
    struct Case
    {
        const char* name;
        void (*spoil)(const fs::path& log);
        const char* reason;
        const char* reasonRu;
        bool sizeLimit; // the log may not grow past its present 3 bytes until the repair
    };
    const Case cases[] = {
        {"log path is a folder", [](const fs::path& log) { fs::create_directories(log / "x"); },
         "Is a directory", "по этому пути каталог", false},
        {"link to /dev/full", [](const fs::path& log) { fs::create_symlink("/dev/full", log); },
         "a device, not a regular file", "это устройство, а не обычный файл", false},
        {"write fails", [](const fs::path& log) { AppendRaw(log, "old"); }, "File too large",
         "файл слишком велик", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const fs::path docs = fs::path(dir.path().toStdString());
        const fs::path file = docs / "Dorvane" / "dorvane.log";
        fs::create_directories(file.parent_path());
        c.spoil(file);

        EventLog log;
        std::vector<LogWriteFailure> failures;
        log.SetWriteFailureNotice(
            [&](const LogWriteFailure& failure)
            {
                failures.push_back(failure);
                EXPECT_EQ(log.LogPath(), file.string()); // would deadlock under the lock
                log.Write("written from the notice");
            });
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(3);
            log.Start(docs.string(), NoError);
            log.Write("second");
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].reason, c.reason);
        EXPECT_EQ(failures[0].reasonRu, c.reasonRu);

        fs::remove_all(file);
        log.Write("after the repair");
        EXPECT_TRUE(ReadAll(file).ends_with(" after the repair"));
        EXPECT_EQ(failures.size(), 1u);
    }
}

namespace
{
// Runs body in a child process and gives its exit status; nullopt when it has not ended after
// a bound far beyond any wait of the logger's (it is killed then): a log that hangs its writer
// fails the test instead of hanging it.
std::optional<int> StatusOfChild(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0)
        _exit(body()); // GoogleTest stays in the parent
    for (int round = 0; round < 3000; ++round)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
        usleep(10'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// A logger's whole life in a child: start, two entries, stop. Its status is the number of
// write-failure notices; the reason of the first goes to reasonFile.
int LogTwoEntries(const fs::path& documents, const fs::path& reasonFile)
{
    int notices = 0;
    {
        EventLog log;
        log.SetWriteFailureNotice(
            [&](const LogWriteFailure& failure)
            {
                ++notices;
                std::ofstream(reasonFile) << failure.reason;
            });
        log.Start(documents.string(), [](const std::string&) {});
        log.Write("entry 1");
        log.Write("entry 2");
    }
    return notices;
}
} // namespace

// Whatever stands at the log's path, or however its lock is kept, a writer never waits for
// long: a named pipe or another kind of file where the log should be is said once and not
// written, a lock file that cannot be had lets the entries go in without it (said once in the
// log). Each writer runs in a child process, so a hang fails the case instead of the run.
TEST_F(EventLogTest, NoWriterWaitsForWhatStandsAtTheLogOrItsLock)
{
    struct Case
    {
        const char* name;
        enum
        {
            PipeAsLog,
            PipeAsLogWithReader,
            LockKeptByAnother,
            PipeAsLock,
            FolderAsLock,
        } setup;
        const char* reason;    // the log's failure; nullptr: the entries go in
        const char* whyNoLock; // said once in the log when the entries go in without the lock
    };
    const Case cases[] = {
        {"named pipe as the log", Case::PipeAsLog, "a named pipe, not a regular file", nullptr},
        {"named pipe with a reader as the log", Case::PipeAsLogWithReader,
         "a named pipe, not a regular file", nullptr},
        {"lock kept by another process", Case::LockKeptByAnother, nullptr,
         "её держит другой процесс"},
        {"named pipe as the lock file", Case::PipeAsLock, nullptr,
         "это именованный канал, а не обычный файл"},
        {"folder as the lock file", Case::FolderAsLock, nullptr, "по этому пути каталог"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const fs::path docs = fs::path(dir.path().toStdString());
        const fs::path file = docs / "Dorvane" / "dorvane.log";
        const std::string lockPath = file.string() + kLogLockSuffix;
        const fs::path reasonFile = docs / "reason";
        fs::create_directories(file.parent_path());
        int reader = -1;
        int keeper = -1;
        switch (c.setup)
        {
        case Case::PipeAsLogWithReader:
            ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
            reader = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            break;
        case Case::PipeAsLog:
            ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
            break;
        case Case::LockKeptByAnother:
            // A descriptor of its own: the child's lock meets it as another process's.
            keeper = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            ASSERT_GE(keeper, 0);
            ASSERT_EQ(flock(keeper, LOCK_EX), 0);
            break;
        case Case::PipeAsLock:
            ASSERT_EQ(mkfifo(lockPath.c_str(), 0666), 0);
            break;
        case Case::FolderAsLock:
            fs::create_directories(lockPath);
            break;
        }

        const std::optional<int> notices =
            StatusOfChild([&] { return LogTwoEntries(docs, reasonFile); });
        if (!notices)
            ADD_FAILURE() << "the writer hung";
        else if (c.reason != nullptr)
        {
            EXPECT_EQ(*notices, 1);
            EXPECT_EQ(ReadAll(reasonFile), c.reason);
            EXPECT_EQ(fs::status(file).type(), fs::file_type::fifo);
            if (reader >= 0)
            {
                char byte = 0;
                EXPECT_LE(read(reader, &byte, 1), 0) << "an entry went into the pipe";
            }
        }
        else
        {
            EXPECT_EQ(*notices, 0);
            EXPECT_EQ(MaskStamps(ReadAll(file)),
                      "\r\nT Программа запущена - версия 0.5"
                      "\r\nT Блокировка журнала " +
                          lockPath + " не получена (" + c.whyNoLock +
                          "): записи делаются без неё, а журнал не сокращается, пока её нет"
                          "\r\nT entry 1\r\nT entry 2\r\nT Программа остановлена\r\n" +
                          std::string(49, '-'));
        }
        if (reader >= 0)
            close(reader);
        if (keeper >= 0)
            close(keeper);
    }
}

// Trim with small limits: the file is brought to a chosen length just before an entry is
// appended, then the result is compared with the old content cut after the last line feed at
// or before (old length - keep).
TEST_F(EventLogTest, TrimKeepsTailFromLineStart)
{
    const LogTrimLimits limits{2000, 1000};
    const std::string message = "trigger";
    const std::size_t entrySize = 2 + 19 + 1 + message.size();

    struct Case
    {
        const char* name;
        std::string beforeStart; // content of the log before Start appends its entry
        char padding;            // 'L' pads with short lines, else with that character
        int overLimit;           // file length after the append, minus the limit
    };
    const Case cases[] = {
        {"exactly at the limit", "", 'L', 0},
        {"one byte over the limit", "", 'L', 1},
        {"no line feed before the cut", std::string(1500, 'x'), 'y', 1},
        {"line feed exactly at the cut", std::string(1001, 'x') + "\n" + std::string(99, 'x'), 'y',
         1},
        // The line feed one byte past the cut is not looked at: the tail starts at the cut.
        {"line feed just after the cut", std::string(1002, 'x') + "\n" + std::string(99, 'x'), 'y',
         1},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path docs = Documents() / std::to_string(round++);
        const fs::path file = docs / "Dorvane" / "dorvane.log";
        fs::create_directories(file.parent_path());
        AppendRaw(file, c.beforeStart);
        AppendRaw(file.string() + "1", "leftover of an interrupted trim");

        EventLog log(limits);
        log.Start(docs.string(), NoError);
        const std::size_t target = limits.trimAbove + c.overLimit - entrySize;
        std::string pad;
        for (int line = 0; fs::file_size(file) + pad.size() < target; ++line)
            pad +=
                c.padding == 'L' ? "\r\nline " + std::to_string(line) : std::string(1, c.padding);
        pad.resize(target - fs::file_size(file));
        AppendRaw(file, pad);
        const std::string before = ReadAll(file);
        ASSERT_EQ(before.size(), target);

        log.WriteText(message);
        const std::string after = ReadAll(file);
        if (c.overLimit <= 0)
        {
            EXPECT_EQ(after.size(), limits.trimAbove);
            EXPECT_EQ(after.substr(0, before.size()), before);
            continue;
        }
        const std::size_t oldLength = target + entrySize;
        const std::size_t cut = oldLength - limits.keepBytes;
        const std::size_t lineFeed = before.rfind('\n', cut);
        const std::size_t start = lineFeed == std::string::npos ? cut : lineFeed + 1;
        EXPECT_EQ(after.size(), oldLength - start);
        EXPECT_EQ(after.substr(0, before.size() - start), before.substr(start));
        EXPECT_TRUE(after.ends_with(" " + message));
        EXPECT_EQ(NamesIn(file.parent_path()),
                  (std::vector<std::string>{"dorvane.log", "dorvane.log.lock"}));
    }
}

TEST_F(EventLogTest, FailedTrimKeepsEverythingAndReleasesTheLock)
{
    EventLog log(LogTrimLimits{300, 100});
    log.Start(Documents().string(), NoError);
    // A non-empty folder where the temporary file must go: it cannot be deleted, so the trim
    // cannot even begin.
    const fs::path blocker = TrimTemp();
    fs::create_directories(blocker);
    AppendRaw(blocker / "keep", "x");

    AppendRaw(LogFile(), std::string(400, 'z'));
    const std::string before = ReadAll(LogFile());
    log.Write("first");
    std::thread other([&] { log.Write("second"); }); // would hang on a lock left taken
    other.join();

    const std::string after = ReadAll(LogFile());
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_NE(after.find(" first"), std::string::npos);
    EXPECT_TRUE(after.ends_with(" second"));
    EXPECT_TRUE(fs::exists(blocker / "keep"));
}

namespace
{
// Fills every free descriptor slot below the highest one in use and lowers the open-file
// limit so that exactly `count` more files can be opened at once.
class FreeDescriptors
{
public:
    explicit FreeDescriptors(int count)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 2;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY))
        {
            fillers_.push_back(fd);
            if (fd >= highest)
                break;
        }
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(fillers_.back() + 1 + count);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~FreeDescriptors()
    {
        setrlimit(RLIMIT_NOFILE, &saved_);
        for (int fd : fillers_)
            close(fd);
    }

private:
    rlimit saved_{};
    std::vector<int> fillers_;
};
} // namespace

TEST_F(EventLogTest, TrimThatCannotReadTheLogLeavesItWhole)
{
    EventLog log(LogTrimLimits{300, 100});
    log.Start(Documents().string(), NoError);
    for (int line = 0; line < 40; ++line)
        AppendRaw(LogFile(), "\r\nzzzzzzzz");
    const std::string before = ReadAll(LogFile());
    {
        // The lock file and one more: the append writes, the trim creates its temporary file
        // but cannot open the log to read it.
        FreeDescriptors limit(2);
        log.Write("first");
    }
    const std::string after = ReadAll(LogFile());
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_TRUE(after.ends_with(" first"));
    EXPECT_FALSE(fs::exists(TrimTemp()));

    log.Write("second"); // the next append trims as usual
    EXPECT_LE(fs::file_size(LogFile()), 100u + 30u);
    EXPECT_TRUE(ReadAll(LogFile()).ends_with(" second"));
    EXPECT_FALSE(fs::exists(TrimTemp()));
}

TEST_F(EventLogTest, ConcurrentWritersNeverTearEntries)
{
    {
        EventLog log(LogTrimLimits{20000, 8000});
        log.Start(Documents().string(), NoError);
        auto writer = [&](const char* who)
        {
            for (int i = 0; i < 400; ++i)
                log.Write("%s запись %d", who, i);
        };
        std::thread a(writer, "A");
        std::thread b(writer, "B");
        a.join();
        b.join();
    }
    std::string text = ReadAll(LogFile());
    // Every line after the first (which may begin mid-entry only if no line feed was found)
    // is one whole entry; the stop entry's hyphen line is the last.
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    int count = 0;
    while (std::getline(lines, line))
    {
        if (line == std::string(49, '-'))
            break;
        const std::string_view message =
            std::string_view(line).substr(std::min<std::size_t>(20, line.size()));
        const bool known =
            message == "Программа остановлена\r" ||
            ((message.starts_with("A запись ") || message.starts_with("B запись ")) &&
             message.ends_with("\r") &&
             message.find_first_not_of("0123456789\r", 15) == std::string_view::npos);
        EXPECT_TRUE(StartsWithStamp(line) && known) << line;
        ++count;
    }
    EXPECT_GT(count, 100);
    EXPECT_TRUE(text.ends_with(kStopEntryTail));
    EXPECT_LE(text.size(), 20000u);
}

namespace
{
std::vector<std::string> SplitAtCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         end = text.find("\r\n", begin))
    {
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 2;
    }
    lines.push_back(text.substr(begin));
    return lines;
}

// The log as a process that takes the log's lock sees it: never in the middle of an append or
// a trim.
std::string ReadUnderLock(const fs::path& log)
{
    const int fd =
        open((log.string() + kLogLockSuffix).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_SH), 0);
    std::string text = ReadAll(log);
    close(fd);
    return text;
}

// Checks one look at a log written by several processes with "writer <w> entry <n>" entries.
// Every line is whole (a numbered, start or stop entry or the stop entry's hyphen line); a
// trimmed log (one that no longer starts with the CR LF of its first entry) keeps at least
// keepBytes - 1 (a line feed right at the cut goes with the older part); each writer's entries
// are a gap-free run whose last number never goes back between looks (lastSeen). Returns the first
// fault found, or an empty text.
std::string CheckSharedLog(const std::string& text, const LogTrimLimits& limits,
                           std::vector<int>& lastSeen)
{
    if (!text.empty() && !text.starts_with("\r\n") && text.size() + 1 < limits.keepBytes)
        return "trimmed to " + std::to_string(text.size()) + " bytes";
    std::vector<std::vector<int>> numbers(lastSeen.size());
    const std::vector<std::string> lines = SplitAtCrLf(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (i == 0 && line.empty())
            continue; // before the first trim
        if (line == std::string(49, '-'))
            continue;
        const std::string message = StartsWithStamp(line) ? line.substr(20) : std::string();
        if (message == "Программа запущена - версия 0.5" || message == "Программа остановлена")
            continue;
        int writer = -1, number = -1;
        char extra = 0;
        if (std::sscanf(message.c_str(), "writer %d entry %d%c", &writer, &number, &extra) != 2 ||
            writer < 0 || static_cast<std::size_t>(writer) >= lastSeen.size())
            return "torn or foreign line: \"" + line + "\"";
        numbers[static_cast<std::size_t>(writer)].push_back(number);
    }
    for (std::size_t writer = 0; writer < numbers.size(); ++writer)
    {
        const std::vector<int>& seen = numbers[writer];
        const std::string who = "writer " + std::to_string(writer) + ": ";
        for (std::size_t i = 1; i < seen.size(); ++i)
            if (seen[i] != seen[i - 1] + 1)
                return who + "entry " + std::to_string(seen[i - 1] + 1) + " missing";
        if (seen.empty())
            continue; // everything it wrote is older than the kept tail
        if (seen.back() < lastSeen[writer])
            return who + "entry " + std::to_string(lastSeen[writer]) + " vanished from the end";
        lastSeen[writer] = seen.back();
    }
    if (text.size() > limits.trimAbove)
        return "longer than the limit: " + std::to_string(text.size());
    return {};
}
} // namespace

// The windowed program and the client share the log. Several processes append numbered
// entries with a small trim limit, so their trims meet often; the parent looks at the log
// under its lock while they run and once at the end.
TEST_F(EventLogTest, ProcessesSharingTheLogKeepAWholeTail)
{
    const LogTrimLimits limits{1200, 600};
    constexpr int kWriters = 3;
    constexpr int kEntries = 2000;
    fs::create_directories(LogFile().parent_path());

    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> running;
    for (int writer = 0; writer < kWriters; ++writer)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // The child only writes and leaves with a status; GoogleTest stays in the parent.
            close(gate[1]);
            char byte;
            const bool opened = read(gate[0], &byte, 1) == 0; // end of file: the gate is open
            bool reported = false;
            {
                EventLog log(limits);
                log.Start(Documents().string(), [&](const std::string&) { reported = true; });
                for (int number = 0; number < kEntries; ++number)
                    log.Write("writer %d entry %d", writer, number);
            }
            _exit(opened && !reported ? 0 : 1);
        }
        running.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]); // all start together

    std::vector<int> lastSeen(kWriters, -1);
    std::string fault;
    int looks = 0;
    while (!running.empty())
    {
        if (fault.empty())
        {
            fault = CheckSharedLog(ReadUnderLock(LogFile()), limits, lastSeen);
            ++looks;
        }
        std::erase_if(running,
                      [&](pid_t pid)
                      {
                          int status = 0;
                          if (waitpid(pid, &status, fault.empty() ? WNOHANG : 0) != pid)
                              return false;
                          EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                          return true;
                      });
        usleep(200); // leave the writers the lock most of the time
    }
    EXPECT_EQ(fault, "") << "after " << looks << " looks";

    const std::string text = ReadAll(LogFile());
    EXPECT_EQ(CheckSharedLog(text, limits, lastSeen), "");
    EXPECT_FALSE(text.starts_with("\r\n")) << "the log was never trimmed";
    EXPECT_TRUE(text.ends_with(kStopEntryTail));
    // A writer still in the kept tail must end there with its last entry.
    std::vector<int> lastInTail(kWriters, -1);
    CheckSharedLog(text, limits, lastInTail);
    for (int writer = 0; writer < kWriters; ++writer)
    {
        const int last = lastInTail[static_cast<std::size_t>(writer)];
        EXPECT_TRUE(last == -1 || last == kEntries - 1)
            << "writer " << writer << " ends at " << last;
    }
}
