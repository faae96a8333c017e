#include "sim/SimulatedGauge.h"

#include "link/CommandSet.h"
#include "sim/GaugeCommands.h"
#include "sim/GaugePhysics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane::sim
{

namespace
{
constexpr int kPollMs = 100;
// A frame whose bytes stop coming for this long is abandoned, so a request cut short by the
// master does not swallow the start of the next one.
constexpr auto kInterCharacterGap = std::chrono::milliseconds(200);
constexpr auto kNoSlaveNap = std::chrono::milliseconds(50);
constexpr int kWriteWaitMs = 200;
} // namespace

SimulatedGauge::SimulatedGauge()
    : gauges_{InitialGaugeStore()}, grams_(kSimInitialGrams), celsius_(kSimInitialCelsius),
      random_(std::random_device{}())
{
    faults_.lineRandom.seed(std::random_device{}());
}

SimulatedGauge::~SimulatedGauge()
{
    Stop();
}

bool SimulatedGauge::Start(const std::string& linkPath)
{
    if (running_)
        return true;
    auto fail = [this](const std::string& reason)
    {
        pty_.Close();
        if (wakeFd_ >= 0)
            ::close(wakeFd_);
        wakeFd_ = -1;
        base::MutexLock lock(mutex_);
        lastError_ = reason;
        return false;
    };
    if (!pty_.Open())
        return fail(pty_.LastError());
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        return fail(std::string("eventfd: ") + std::strerror(errno));
    if (!linkPath.empty())
    {
        struct stat info
        {
        };
        if (lstat(linkPath.c_str(), &info) == 0)
        {
            // Only an old link of ours (or anyone's) is replaced, never a real file.
            if (!S_ISLNK(info.st_mode))
                return fail(linkPath + " exists and is not a symbolic link");
            ::unlink(linkPath.c_str());
        }
        if (symlink(pty_.SlavePath().c_str(), linkPath.c_str()) != 0)
            return fail("symlink " + linkPath + ": " + std::strerror(errno));
    }
    {
        base::MutexLock lock(mutex_);
        slavePath_ = pty_.SlavePath();
        linkPath_ = linkPath;
        lastError_.clear();
    }
    assembler_.Reset();
    held_.clear();
    stopping_ = false;
    running_ = true;
    thread_ = std::thread(&SimulatedGauge::Run, this);
    return true;
}

void SimulatedGauge::Stop()
{
    if (!running_)
        return;
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
    held_.clear();
    pty_.Close();
    ::close(wakeFd_);
    wakeFd_ = -1;
    std::string link;
    {
        base::MutexLock lock(mutex_);
        link = linkPath_;
        if (!link.empty())
        {
            // Remove the link only while it still leads to our slave.
            char target[512];
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_)
                ::unlink(link.c_str());
        }
        slavePath_.clear();
        linkPath_.clear();
        // Under the mutex, so a WaitForRequests between its check and its wait still wakes.
        running_ = false;
    }
    requestArrived_.notify_all();
}

bool SimulatedGauge::IsRunning() const
{
    return running_;
}

std::string SimulatedGauge::SlavePath() const
{
    base::MutexLock lock(mutex_);
    return slavePath_;
}

std::string SimulatedGauge::LinkPath() const
{
    base::MutexLock lock(mutex_);
    return linkPath_;
}

std::string SimulatedGauge::LastError() const
{
    base::MutexLock lock(mutex_);
    return lastError_;
}

void SimulatedGauge::SetWeight(double grams)
{
    base::MutexLock lock(mutex_);
    grams_ = grams;
}

void SimulatedGauge::SetTemperature(double celsius)
{
    base::MutexLock lock(mutex_);
    celsius_ = celsius;
}

void SimulatedGauge::SetNoise(double gramsStandardDeviation)
{
    base::MutexLock lock(mutex_);
    noise_ = std::max(0.0, gramsStandardDeviation);
}

double SimulatedGauge::Weight() const
{
    base::MutexLock lock(mutex_);
    return grams_;
}

double SimulatedGauge::Temperature() const
{
    base::MutexLock lock(mutex_);
    return celsius_;
}

double SimulatedGauge::Noise() const
{
    base::MutexLock lock(mutex_);
    return noise_;
}

void SimulatedGauge::SetLiveEdit(std::function<void(link::LiveReadings&)> edit)
{
    base::MutexLock guard(mutex_);
    liveEdit_ = std::move(edit);
}

link::LiveReadings SimulatedGauge::ReadingsNow() const
{
    base::MutexLock lock(mutex_);
    std::mt19937 unused;
    return ComputeLiveReadings(gauges_[0].image, grams_, celsius_, 0.0, unused);
}

void SimulatedGauge::SetFirmwareVersion(std::uint8_t tenths)
{
    base::MutexLock lock(mutex_);
    gauges_[0].image.identity.softwareRev = tenths;
}

void SimulatedGauge::SetPollingAddress(std::uint8_t address)
{
    base::MutexLock lock(mutex_);
    gauges_[0].pollingAddress = address;
}

void SimulatedGauge::SetFault(GaugeFault fault, bool on, FaultScope scope)
{
    base::MutexLock lock(mutex_);
    faults_.Set(fault, on, scope);
}

void SimulatedGauge::ArmFault(GaugeFault fault, int replies, FaultScope scope)
{
    base::MutexLock lock(mutex_);
    faults_.Arm(fault, replies, scope);
}

bool SimulatedGauge::FaultActive(GaugeFault fault) const
{
    base::MutexLock lock(mutex_);
    return faults_[fault].setting.replies != 0;
}

FaultSetting SimulatedGauge::Fault(GaugeFault fault) const
{
    base::MutexLock lock(mutex_);
    return faults_[fault].setting;
}

void SimulatedGauge::ClearFaults()
{
    base::MutexLock lock(mutex_);
    faults_.Clear();
}

void SimulatedGauge::SetLateReplyDelay(std::chrono::milliseconds delay)
{
    base::MutexLock lock(mutex_);
    faults_.lateReplyDelay = std::max(std::chrono::milliseconds(0), delay);
}

std::chrono::milliseconds SimulatedGauge::LateReplyDelay() const
{
    base::MutexLock lock(mutex_);
    return faults_.lateReplyDelay;
}

void SimulatedGauge::SetLateReply(std::chrono::milliseconds delay, FaultScope scope)
{
    base::MutexLock lock(mutex_);
    FaultSwitch& late = faults_[GaugeFault::LateReply];
    if (delay.count() <= 0)
    {
        late = {};
        return;
    }
    faults_.lateReplyDelay = delay;
    late = {{kUntilOff, scope}, 0};
}

void SimulatedGauge::SetResponseCode(std::uint8_t code, int replies, FaultScope scope)
{
    base::MutexLock lock(mutex_);
    faults_.SetResponseCode(code, replies, scope);
}

ResponseCodeSetting SimulatedGauge::ResponseCode() const
{
    base::MutexLock lock(mutex_);
    return faults_.ResponseCode();
}

bool SimulatedGauge::SetLineNoise(double percent)
{
    if (!(percent >= 0.0 && percent <= 100.0)) // NaN fails both
        return false;
    base::MutexLock lock(mutex_);
    faults_.lineNoisePercent = percent;
    return true;
}

double SimulatedGauge::LineNoise() const
{
    base::MutexLock lock(mutex_);
    return faults_.lineNoisePercent;
}

void SimulatedGauge::SetLineNoiseSeed(std::uint32_t seed)
{
    base::MutexLock lock(mutex_);
    faults_.lineRandom.seed(seed);
}

void SimulatedGauge::SetPacing(bool on, int turnaroundMs)
{
    base::MutexLock lock(mutex_);
    paced_ = on;
    turnaroundMs_ = std::max(0, turnaroundMs);
}

bool SimulatedGauge::Paced() const
{
    base::MutexLock lock(mutex_);
    return paced_;
}

int SimulatedGauge::TurnaroundMs() const
{
    base::MutexLock lock(mutex_);
    return turnaroundMs_;
}

GaugeStore SimulatedGauge::Store() const
{
    base::MutexLock lock(mutex_);
    return gauges_[0];
}

void SimulatedGauge::SetStore(const GaugeStore& store)
{
    base::MutexLock lock(mutex_);
    gauges_[0] = store;
}

std::size_t SimulatedGauge::AddGauge(const GaugeStore& store)
{
    base::MutexLock lock(mutex_);
    gauges_.push_back(store);
    return gauges_.size() - 1;
}

bool SimulatedGauge::RemoveGauge(std::size_t index)
{
    base::MutexLock lock(mutex_);
    if (index == 0 || index >= gauges_.size())
        return false;
    gauges_.erase(gauges_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void SimulatedGauge::RemoveAddedGauges()
{
    base::MutexLock lock(mutex_);
    gauges_.resize(1);
}

std::vector<GaugeStore> SimulatedGauge::Gauges() const
{
    base::MutexLock lock(mutex_);
    return gauges_;
}

std::vector<ReceivedRequest> SimulatedGauge::Requests() const
{
    base::MutexLock lock(mutex_);
    return requests_;
}

GaugeCounters SimulatedGauge::Counters() const
{
    base::MutexLock lock(mutex_);
    return counters_;
}

void SimulatedGauge::ClearRequests()
{
    base::MutexLock lock(mutex_);
    requests_.clear();
    counters_ = {};
}

bool SimulatedGauge::WaitForRequests(std::size_t count, int timeoutMs) const
{
    base::UniqueMutexLock lock(mutex_);
    requestArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&]() REQUIRES(mutex_)
                             { return counters_.requests >= count || !running_; });
    return counters_.requests >= count;
}

void SimulatedGauge::Hold(HeldReply reply)
{
    const auto at = std::upper_bound(held_.begin(), held_.end(), reply.due,
                                     [](auto due, const HeldReply& r) { return due < r.due; });
    held_.insert(at, std::move(reply));
}

void SimulatedGauge::SendDueReplies()
{
    while (!held_.empty() && !stopping_ && held_.front().due <= std::chrono::steady_clock::now())
    {
        const HeldReply reply = std::move(held_.front());
        held_.erase(held_.begin());
        Send(reply.bytes, reply.paced);
        base::MutexLock lock(mutex_);
        ++counters_.lateReplies;
    }
}

void SimulatedGauge::Nap(std::chrono::microseconds duration)
{
    if (duration.count() <= 0)
        return;
    pollfd wake{wakeFd_, POLLIN, 0};
    const timespec limit{static_cast<time_t>(duration.count() / 1000000),
                         static_cast<long>(duration.count() % 1000000) * 1000};
    ppoll(&wake, 1, &limit, nullptr);
}

void SimulatedGauge::Run()
{
    std::uint8_t buffer[256];
    while (!stopping_)
    {
        SendDueReplies();
        int waitMs = kPollMs;
        if (!held_.empty())
        {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                held_.front().due - std::chrono::steady_clock::now());
            waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, kPollMs));
        }
        pollfd fds[2] = {{pty_.MasterFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, waitMs);
        if (stopping_)
            break;
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0)
            continue;
        if (fds[0].revents & POLLIN)
        {
            const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
            if (n > 0)
            {
                TakeBytes(buffer, static_cast<int>(n));
                continue;
            }
        }
        // Nobody has the slave side open (it reports a hang-up until someone does): wait
        // instead of spinning on poll.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLIN))
        {
            assembler_.Reset();
            Nap(kNoSlaveNap);
        }
    }
}

void SimulatedGauge::TakeBytes(const std::uint8_t* bytes, int count)
{
    {
        // The preamble counts the gauges expect may have changed with their stores; each
        // gauge checks its own count once a frame is complete.
        base::MutexLock lock(mutex_);
        int fewest = gauges_[0].image.identity.requestPreambles;
        for (const GaugeStore& other : gauges_)
            fewest = std::min<int>(fewest, other.image.identity.requestPreambles);
        assembler_.SetMinimumPreambles(fewest);
    }
    const auto now = std::chrono::steady_clock::now();
    if (assembler_.InFrame() && now - lastByteAt_ > kInterCharacterGap)
        assembler_.Reset();
    lastByteAt_ = now;
    for (int i = 0; i < count && !stopping_; ++i)
        if (assembler_.Feed(bytes[i]))
            HandleFrame();
}

void SimulatedGauge::HandleFrame()
{
    const RequestFrame& request = assembler_.Frame();
    RequestReply reply;
    bool paced = false;
    int turnaroundMs = 0;
    std::chrono::milliseconds lateBy{0};
    {
        base::MutexLock lock(mutex_);
        if (!request.checkByteOk)
        {
            ++counters_.badCheckBytes;
            return;
        }
        const std::optional<std::size_t> gauge = Addressee(gauges_, request);
        if (!gauge)
        {
            ++counters_.otherAddress;
            return;
        }
        if (requests_.size() >= kRequestLogLimit) // the oldest tenth goes; the capacity stays
            requests_.erase(requests_.begin(), requests_.begin() + kRequestLogLimit / 10);
        requests_.push_back({request.command, PointIndexOf(request), *gauge});
        ++counters_.requests;
        requestArrived_.notify_all();

        GaugeStore& store = gauges_[*gauge];
        link::LiveReadings sensed =
            ComputeLiveReadings(store.image, grams_, celsius_, noise_, random_);
        if (liveEdit_)
            liveEdit_(sensed);
        reply = ReplyToRequest(store, faults_, request, sensed);
        counters_.replies += static_cast<std::size_t>(reply.replyFrames);
        paced = paced_;
        turnaroundMs = turnaroundMs_;
        lateBy = faults_.lateReplyDelay;
    }
    if (reply.bytes.empty())
        return;
    // On a real line the request's last character arrives only after the whole frame has
    // crossed it; the pseudo-terminal hands it over at once, so a paced gauge waits that
    // long before it starts its turnaround.
    const int requestBytes = request.preambles +
                             (request.longFrame ? 1 + kLongAddressBytes : 1 + kShortAddressBytes) +
                             2 + request.dataLength + 1;
    if (reply.late)
    {
        // Held back, not slept on: the gauge must hear the master's repeated request.
        const auto crossing = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kLineCharacterSeconds * (paced ? requestBytes : 0)));
        Hold({std::chrono::steady_clock::now() + crossing +
                  std::chrono::milliseconds(turnaroundMs) + lateBy,
              std::move(reply.bytes), paced});
        return;
    }
    Transmit(reply.bytes, paced, turnaroundMs, paced ? requestBytes : 0);
}

void SimulatedGauge::Transmit(const std::vector<std::uint8_t>& bytes, bool paced, int turnaroundMs,
                              int requestBytes)
{
    Nap(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::duration<double>(kLineCharacterSeconds * requestBytes)));
    Nap(std::chrono::milliseconds(turnaroundMs));
    Send(bytes, paced);
}

void SimulatedGauge::Send(const std::vector<std::uint8_t>& bytes, bool paced)
{
    if (!paced)
    {
        WriteAll(bytes.data(), bytes.size());
        return;
    }
    // Each character leaves at its own time on the 1200-baud line; deadlines keep the
    // total right however long each write takes.
    const auto start = std::chrono::steady_clock::now();
    const auto character = std::chrono::duration<double>(kLineCharacterSeconds);
    for (std::size_t i = 0; i < bytes.size() && !stopping_; ++i)
    {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     character * static_cast<double>(i + 1));
        if (!WriteAll(&bytes[i], 1))
            return;
        Nap(std::chrono::duration_cast<std::chrono::microseconds>(
            due - std::chrono::steady_clock::now()));
    }
}

bool SimulatedGauge::WriteAll(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && !stopping_)
    {
        const ssize_t n = ::write(pty_.MasterFd(), bytes + done, count - done);
        if (n > 0)
        {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false; // the slave side is gone: the reply is lost like on a dead line
        pollfd fds[2] = {{pty_.MasterFd(), POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, kWriteWaitMs) <= 0)
            return false;
    }
    return done == count;
}

} // namespace dorvane::sim
