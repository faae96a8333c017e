#pragma once

// The client's commands on gauge records (records/GaugeRecord.h): dump, backup, compare and
// restore.

#include <QJsonObject>

#include <atomic>

namespace dorvane::link
{
class HartLink;
}

namespace dorvane::cli
{

class CliSession;
struct CliOptions;

// How a command ended: its exit status, and whether out is to be printed.
struct CommandEnd
{
    int code;
    bool print;
};

// The whole record of the connected gauge (read already) into out; the parts not read in
// this connection are listed under "unread" and said on stderr (then CliExit::Unread).
int PrintRecord(const link::HartLink& link, QJsonObject& out);

// backup, compare or restore. out holds the port and polling address on entry.
CommandEnd RunRecordCommand(const CliOptions& options, link::HartLink& link, CliSession& session,
                            const std::atomic<bool>& interrupted, QJsonObject& out);

} // namespace dorvane::cli
