// The lower layers' messages with particulars, as the client says them: English, particulars
// kept, when the program speaks English; byte for byte the link's own words in Russian, and
// for any text the translation does not know in full.

#include "core/EventLog.h"
#include "core/Language.h"
#include "core/LinkTexts.h"
#include "link/PortAdvice.h"
#include "link/SerialTransport.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace dorvane::base;
using namespace dorvane::core;
using namespace dorvane::link;

namespace
{
namespace fs = std::filesystem;

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "LinkTexts_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool HasCyrillic(const QString& text)
{
    static const QRegularExpression kCyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(kCyrillic);
}

// A made-up /proc with the processes that hold a USB adapter's device, or only run.
class LinkMessages : public ::testing::Test
{
protected:
    LinkMessages()
        : dir(fs::temp_directory_path() / ("dorvane-texts-" + std::to_string(getpid()))),
          root(dir / "proc"), device((dir / "ttyUSB9").string())
    {
        App();
        fs::remove_all(dir);
        fs::create_directories(root);
        std::ofstream(device).put('\n'); // stands in for the device node
    }
    ~LinkMessages() override
    {
        RemoveTranslators();
        fs::remove_all(dir);
    }

    void Process(int pid, const std::string& name, bool holds)
    {
        const fs::path folder = root / std::to_string(pid);
        fs::create_directories(folder / "fd");
        std::ofstream(folder / "comm") << name << '\n';
        fs::create_symlink(holds ? device : "/dev/null", folder / "fd" / "3");
    }

    PortAdvice Advice(const std::string& error)
    {
        return AdviseOnPortError(error, device, root.string());
    }

    const fs::path dir;
    const fs::path root;
    const std::string device;
};

struct Said
{
    std::string text;                 // as the lower layer made it (Russian)
    std::vector<std::string> details; // the particulars the English text must keep
};

TEST_F(LinkMessages, EnglishKeepsTheParticularsRussianStaysAsItIs)
{
    std::vector<Said> said;
    // The whole advice keeps every particular; the strip's short form at least the device.
    auto advise = [&](const std::string& error, std::vector<std::string> details)
    {
        const PortAdvice advice = Advice(error);
        said.push_back({advice.text, std::move(details)});
        said.push_back({advice.summary, {device}});
    };
    SerialTransport port;
    for (const std::string& path : {std::string(), (dir / "no-such-tty").string(), device})
    {
        EXPECT_FALSE(port.OpenPort(path)) << path;
        said.push_back({port.LastError(), {path}});
    }
    const std::string busy = "Порт " + device + ": занят другой программой";
    said.push_back({busy, {device}});
    // Nobody seen holding it: how to find out; then each service that runs, and each holder.
    advise(busy, {device});
    Process(100, "brltty", false);
    advise(busy, {device, "100", "sudo apt remove brltty"});
    advise("Порт " + device + ": устройство отключено",
           {device, "100", "journalctl -k | grep -i brltty"});
    Process(200, "ModemManager", false);
    advise(busy, {device, "100", "200", "ENV{ID_MM_DEVICE_IGNORE}=\"1\""});
    Process(300, "minicom", true);
    advise(busy, {device, "minicom", "300"});
    Process(301, "cu", true);
    Process(101, "brltty", true);
    Process(201, "ModemManager", true);
    advise(busy, {device, "minicom", "300", "cu", "301", "101", "201"});
    // A port refused for permission, each kind of advice.
    for (const DeviceAccess& access :
         {DeviceAccess{}, DeviceAccess{true, "uucp", true, false, false},
          DeviceAccess{true, "uucp", true, false, true},
          DeviceAccess{true, "tty", false, false, false},
          DeviceAccess{true, "uucp", true, true, true}})
    {
        const PortAdvice advice = PermissionAdvice(access, device);
        const std::string group = access.known ? access.group : std::string("dialout");
        said.push_back({advice.text, {group}});
        said.push_back({advice.summary, {group}});
    }
    // The event log's folder that cannot be made (a file stands in the way).
    {
        std::string folderError;
        EventLog log;
        log.Start(device, [&folderError](const std::string& text) { folderError = text; });
        said.push_back({folderError, {device}});
    }

    for (const Language language : {Language::Russian, Language::English})
    {
        if (language == Language::English)
        {
            ASSERT_TRUE(InstallTranslators(language));
        }
        for (const Said& s : said)
        {
            SCOPED_TRACE(s.text);
            ASSERT_FALSE(s.text.empty());
            ASSERT_TRUE(HasCyrillic(QString::fromStdString(s.text)));
            const QString shown = LinkMessageText(s.text);
            if (language == Language::Russian)
            {
                EXPECT_EQ(shown.toStdString(), s.text);
                continue;
            }
            EXPECT_FALSE(HasCyrillic(shown)) << shown.toStdString();
            for (const std::string& detail : s.details)
                EXPECT_TRUE(shown.contains(QString::fromStdString(detail)))
                    << detail << " lost: " << shown.toStdString();
        }
    }
}

TEST_F(LinkMessages, EnglishOnlyForTextsTheTranslationKnowsInFull)
{
    ASSERT_TRUE(InstallTranslators(Language::English));
    EXPECT_EQ(LinkMessageText("Ожидание"), QStringLiteral("Idle"));
    EXPECT_EQ(LinkMessageText("прибор отклонил запись"),
              QStringLiteral("the gauge refused the write"));
    EXPECT_EQ(LinkMessageText("Порт /dev/ttyUSB0: устройство отключено: No such device (errno 19)"),
              QStringLiteral("Port /dev/ttyUSB0: the device is disconnected: No such device "
                             "(errno 19)"));
    EXPECT_EQ(LinkMessageText("Версия прошивки 1.3 не поддерживается.\n\nНеобходимо прошить "
                              "уровнемер версией 1.4 или боле новой."),
              QStringLiteral("Firmware version 1.3 is not supported.\n\nThe gauge must be "
                             "flashed with version 1.4 or newer."));
    // A sentence it does not know leaves the whole text as it is, the known ones too.
    for (const char* unknown :
         {"Порт /dev/ttyUSB0: что-то новое",
          "Порт /dev/ttyUSB0 занят другой программой. Что-то новое.",
          "Порт /dev/ttyUSB0 занят другой программой.  Узнать какой: «sudo fuser -v x» или "
          "«sudo lsof x»; закройте её (терминал, вторую копию этой программы)."})
        EXPECT_EQ(LinkMessageText(unknown), QString::fromUtf8(unknown));
    EXPECT_EQ(LinkMessageText(""), QString());
}

} // namespace
