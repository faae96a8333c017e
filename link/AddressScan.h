#pragma once

// The search for gauges on a line: command 0 in a short frame at each polling address in turn
// (0 to 15, or 0 to 63), and for each gauge that answers its tag (command 13) and message
// (command 12), asked by its long address. It opens the port itself, so the link must have
// closed it, and closes it again when done.
//
// It waits no longer than the line needs. An address that stays silent costs the request's own
// time on the line (11 bits a character at 1200 baud), the time a field device has to begin
// its reply (28 character times) and a small margin; once a reply has begun, the wait follows
// it to the end its byte count gives. A garbled reply (wrong check byte, cut short, or the
// gauge's own report of a garbled request) is asked once more. A reply whose address or
// command is not the request's is no answer to it.

#include "link/DeviceImage.h"
#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "link/FrameLimits.h"
#include "link/LineTransport.h"
#include "link/LinkEvent.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace dorvane::link
{

// A gauge that answered command 0 at its polling address.
struct FoundGauge
{
    std::uint8_t pollingAddress = 0;
    // Manufacturer id, device type and the three device-id bytes, as command 0 gave them.
    std::array<std::uint8_t, 5> longAddress{};
    DeviceIdentity identity; // the whole reply to command 0
    // Trailing blanks dropped; empty optionals were not read (silent, garbled or refused).
    std::optional<std::string> tag;
    std::optional<std::string> message;
    // The other polling addresses of this scan that answered with the same long address: one
    // gauge answering at several addresses (or gauges with the same identity). The texts of
    // the later listings are those read for the first one, as long frames reach the same
    // gauge.
    std::vector<std::uint8_t> sameLongAddressAt;

    bool operator==(const FoundGauge&) const = default;
};

struct ScanResult
{
    std::vector<FoundGauge> gauges; // in address order
    // Addresses where something answered but no identity was read: the reply stayed garbled
    // after its retry, or the gauge refused command 0.
    std::vector<std::uint8_t> unidentified;
    int addressesAsked = 0; // fewer than the range when cancelled or the port failed
    int addressCount = 0;   // the range: 16 or 64
    bool cancelled = false;
    PortError portError; // why the port did not open or was lost (kind None: it did not happen)
};

class AddressScan
{
public:
    struct Hooks
    {
        // Before each address: address n - 1 is asked now, of count (16 or 64).
        std::function<void(int n, int count)> progress;
        // Every frame sent and received, as the link's log lines.
        std::function<void(const LinkEvent& event)> log;
        // Each gauge, texts read, as soon as it is complete (the result lists it again).
        std::function<void(const FoundGauge& gauge)> found;
    };

    static constexpr int kNarrowLastAddress = 15;
    static constexpr int kWideLastAddress = static_cast<int>(kMaxPollingAddress);

    // The line's own times.
    static constexpr double kCharacterSeconds = 11.0 / 1200.0; // start, 8 data, parity, stop
    static constexpr int kSlaveTimeoutCharacters = 28; // a field device begins its reply within
    // Beyond the line's own time: a USB adapter hands received bytes over in blocks, after up
    // to 16 ms, and the system takes its share too.
    static constexpr int kMarginMs = 40;
    // Preambles of command 0, as the link sends it to a gauge it does not know yet.
    static constexpr int kRequestPreambles = kDefaultRequestPreambles + 1;
    // The fewest preambles a reply may start with.
    static constexpr int kReplyPreambles = 2;

    // The line is the serial port unless another transport is given.
    explicit AddressScan(std::unique_ptr<LineTransport> transport = nullptr);
    AddressScan(const AddressScan&) = delete;
    AddressScan& operator=(const AddressScan&) = delete;

    // Scans addresses 0 to lastAddress (cut to 0..63) on the device. Blocks until done,
    // cancelled or the port fails; the hooks are called on this thread. One scan per object:
    // once cancelled, every Run returns at once.
    ScanResult Run(const std::string& devicePath, int lastAddress, const Hooks& hooks = {});
    // The same, cancelled also when stop is requested (for a std::jthread's token).
    ScanResult Run(const std::string& devicePath, int lastAddress, const Hooks& hooks,
                   std::stop_token stop);

    // From any thread, at any moment: Run ends as soon as it can (a wait ends at once) and
    // returns what it has found, marked cancelled. The port is closed on the way out.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }

private:
    enum class Outcome
    {
        Reply,   // the frame is in reply_
        Silent,  // nothing came
        Garbled, // something came, but no sound frame for this request
        Stopped, // cancelled, or the port failed
    };

    Outcome Exchange(std::uint8_t command, std::uint8_t pollingAddress,
                     const std::uint8_t* longAddress, int preambles);
    Outcome AskOnce(std::uint8_t command, std::uint8_t pollingAddress,
                    const std::uint8_t* longAddress, int preambles);
    // Decodes the last reply into the image and logs it; false when it is refused (a refusal
    // code, or data the decoder refuses).
    bool DecodeReply(std::uint8_t command, DeviceImage& image);
    // Reads the tag and the message into the gauge; false when the scan must stop.
    bool ReadTexts(FoundGauge& gauge);
    void Log(LinkEventKind kind, std::uint8_t command, const std::uint8_t* frame, int length,
             int code = 0) const;

    const std::unique_ptr<LineTransport> transport_;
    FrameAssembler assembler_;
    std::atomic<bool> cancelled_{false};
    const Hooks* hooks_ = nullptr;
    PortError portError_;
    // The frame of the last Reply: delimiter through check byte.
    std::vector<std::uint8_t> reply_;
    int replyHeaderLength_ = 2;
};

} // namespace dorvane::link
