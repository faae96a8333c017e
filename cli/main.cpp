// dorvane-cli: the gauge from the command line, through the same link engine as the
// desktop program, writing the same event log. Port and address saved by the desktop
// program are read as defaults but never changed.

#include "app/Logger.h"
#include "app/SettingsStore.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/ImageJson.h"
#include "cli/StatusLines.h"
#include "dorvane_version.h"
#include "link/CommandSet.h"
#include "link/HartLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>

namespace
{
std::atomic<bool> gInterrupted{false};

extern "C" void OnSignal(int)
{
    gInterrupted = true;
}

void Print(const QJsonObject& json)
{
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fflush(stdout);
}

QJsonObject Connection(const HartLink& link)
{
    return QJsonObject{{"port", QString::fromStdString(link.DevicePath())},
                       {"pollingAddress", static_cast<qint64>(link.pollingAddress.load())}};
}

void Merge(QJsonObject& into, const QJsonObject& from)
{
    for (auto it = from.begin(); it != from.end(); ++it)
        into.insert(it.key(), it.value());
}

// The parameters object of a JSON file, checked (names and numbers) before the gauge is touched.
bool ReadParamsFile(const std::string& path, QJsonObject& json, std::string& error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
    {
        error = "cannot read " + path + ": " + file.errorString().toStdString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (doc.isNull() || !doc.isObject())
    {
        error = path + ": " +
                (doc.isNull() ? parseError.errorString().toStdString() : "not a JSON object");
        return false;
    }
    json = doc.object();
    DeviceParams check{};
    return ParamsFromJson(json, check, error);
}

int Run(const CliOptions& options, HartLink& link, StatusLines& statusLines)
{
    CliSession session(link, statusLines, options.waitSeconds, gInterrupted);
    QJsonObject out = Connection(link);
    int code = CliExit::Success;
    switch (options.action)
    {
    case CliOptions::Action::Identify:
    {
        code = session.ConnectAndIdentify();
        if (code != CliExit::Success)
            return code;
        Merge(out, IdentificationJson(link.ImageCopy()));
        break;
    }
    case CliOptions::Action::Dump:
    {
        code = session.ConnectAndRead();
        if (code != CliExit::Success)
            return code;
        Merge(out, FullImageJson(link.ImageCopy()));
        break;
    }
    case CliOptions::Action::WriteParams:
    {
        // Absent fields keep what the gauge holds, so the parameters are read first.
        QJsonObject given;
        std::string error;
        if (!ReadParamsFile(options.argument, given, error))
        {
            std::fprintf(stderr, "dorvane-cli: %s\n", error.c_str());
            return CliExit::Usage;
        }
        code = session.ConnectAndRead();
        if (code != CliExit::Success)
            return code;
        link.EditImage([&](DeviceImage& image) { ParamsFromJson(given, image.params, error); });
        link.RequestState(StatusWritingParameters);
        code = session.Drain();
        if (code != CliExit::Success)
            return code;
        link.Enqueue(HartCommand::ReadDeviceParams); // read back what the gauge now holds
        code = session.Drain();
        if (code != CliExit::Success)
            return code;
        out.insert("params", ParamsJson(link.ImageCopy().params));
        break;
    }
    case CliOptions::Action::WriteMessage:
    {
        if (!MessageIsPlainAscii(options.argument))
            std::fprintf(stderr,
                         "dorvane-cli: the gauge's message holds only letters (sent as capitals), "
                         "digits, blanks and ASCII signs; { | } ~ and characters outside ASCII "
                         "are written as '?'\n");
        code = session.ConnectAndRead();
        if (code != CliExit::Success)
            return code;
        link.WriteMessage(options.argument);
        link.Enqueue(HartCommand::ReadMessage); // read back
        code = session.Drain();
        if (code != CliExit::Success)
            return code;
        out.insert("message", QString::fromStdString(MessageText(link.ImageCopy())));
        break;
    }
    case CliOptions::Action::SetAddress:
    {
        code = session.ConnectAndRead();
        if (code != CliExit::Success)
            return code;
        // As the setup page does it: new address, command 6, then a fresh connect that
        // polls the gauge at its new address.
        link.pollingAddress = options.newAddress;
        link.Enqueue(HartCommand::WritePollingAddress);
        code = session.ConnectAndRead();
        if (code != CliExit::Success)
            return code;
        out = Connection(link);
        Merge(out, IdentificationJson(link.ImageCopy()));
        break;
    }
    }
    Print(out);
    return code;
}
} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<CliOptions> options = ParseCliOptions(argc, argv, error);
    if (!options)
    {
        std::fprintf(stderr, "dorvane-cli: %s\n\n%s", error.c_str(), kCliUsage);
        return CliExit::Usage;
    }
    if (options->showHelp)
    {
        std::fputs(kCliUsage, stdout);
        return CliExit::Success;
    }
    if (options->showVersion)
    {
        std::printf("dorvane-cli %s\n", DORVANE_VERSION_STRING);
        return CliExit::Success;
    }

    QCoreApplication app(argc, argv);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Output piped into a program that quits early (| head) must not kill us with the port
    // still open and exclusive: the write just fails.
    std::signal(SIGPIPE, SIG_IGN);

    // Program-wide objects in their order: the event log, the settings, the link.
    CLogger log;
    InstallLog(&log);
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        QDir().mkpath(documents);
    log.Start(documents.toStdString(),
              [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });

    const SettingsStore settings = SettingsStore::ProgramSettings();
    StatusLines statusLines;
    HartLink::Hooks hooks;
    hooks.log = [](const std::string& line) { theLog().Write("%s", line.c_str()); };
    hooks.statusChanged = [&statusLines](std::int32_t) { statusLines.Update(); };
    hooks.readSetting = [&settings](const std::string& name)
    { return static_cast<std::uint32_t>(settings.ReadSettingInt(name)); };
    // No writeSetting: the desktop program's saved port and address stay as they are.
    hooks.firmwareNotice = [](const std::string& text, std::function<void()> acknowledge)
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        acknowledge();
    };

    int code;
    {
        HartLink link(hooks);
        if (options->devicePath)
            link.SetDevicePath(*options->devicePath);
        if (options->portNumber)
            link.portNumber = *options->portNumber;
        if (options->address)
            link.pollingAddress = *options->address;
        statusLines.Attach(&link);
        code = Run(*options, link, statusLines);
        statusLines.Attach(nullptr);
        link.Shutdown();
    }
    return code;
}
