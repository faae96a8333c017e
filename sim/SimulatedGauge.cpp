/*
 * Runs one or more simulated gauges on a single LineThread. Each complete request frame reaches
 * Answer on the line thread, which picks the addressed gauge, logs the request, computes sensor
 * readings and builds the reply through ReplyToRequest. Test code on other threads sets weight,
 * noise, faults, pacing and stores, and reads logs and counters; mutex_ guards all of this state,
 * and Answer holds it for the whole reply. Gauge 0 is never removed, and the setters and
 * ReadingsNow act on it. WaitForRequests sleeps on requestArrived_, which Answer and Stop signal.
 */
#include "sim/SimulatedGauge.h"

#include "sim/GaugePhysics.h"

#include <algorithm>

namespace dorvane::sim
{

SimulatedGauge::SimulatedGauge()
    : gauges_{InitialGaugeStore()}, grams_(kSimInitialGrams), celsius_(kSimInitialCelsius),
      random_(std::random_device{}()),
      line_({[this] { return FewestPreambles(); },
             [this](const RequestFrame& request) { return Answer(request); },
             [this] { HeldReplySent(); }})
{
    // Line noise draws from its own generator, apart from random_ used for sensor noise;
    // SetLineNoiseSeed makes that sequence repeatable.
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
    {
        // Before the thread takes its first request, so no WaitForRequests gives up early.
        base::MutexLock lock(mutex_);
        running_ = true;
    }
    std::string error;
    const bool started = line_.Start(linkPath, error);
    base::MutexLock lock(mutex_);
    // On failure running_ goes back to false and the paths are cleared. The error text is stored
    // either way and stays empty on success.
    running_ = started;
    slavePath_ = started ? line_.SlavePath() : std::string();
    linkPath_ = started ? linkPath : std::string();
    lastError_ = error;
    return started;
}

void SimulatedGauge::Stop()
{
    if (!running_)
        return;
    // line_.Stop joins the thread first, so no Answer can run while the paths are cleared and the
    // waiters are woken.
    line_.Stop();
    {
        base::MutexLock lock(mutex_);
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
    // A local generator and zero noise keep this read from drawing on random_, so it does not
    // shift the noise sequence the requests see.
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
    // A fault counts as active while its remaining reply count is nonzero.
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
    // A zero or negative delay clears the late-reply switch entirely. A positive delay stores the
    // delay and sets the switch to kUntilOff with the given scope.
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
    // The index stays valid only until a lower gauge is removed, because erasing shifts the later
    // gauges down.
    return gauges_.size() - 1;
}

bool SimulatedGauge::RemoveGauge(std::size_t index)
{
    base::MutexLock lock(mutex_);
    // Index 0 is refused, so there is always a gauge for the setters to act on.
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
    // The counters reset along with the log, so a later WaitForRequests counts from zero.
    counters_ = {};
}

bool SimulatedGauge::WaitForRequests(std::size_t count, int timeoutMs) const
{
    base::UniqueMutexLock lock(mutex_);
    // Stop also ends the wait, but the result is still whether the count was reached, so a stopped
    // gauge reports false unless the requests had already arrived.
    requestArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&]() REQUIRES(mutex_)
                             { return counters_.requests >= count || !running_; });
    return counters_.requests >= count;
}

int SimulatedGauge::FewestPreambles() const
{
    // Each gauge checks its own count once a frame is complete.
    base::MutexLock lock(mutex_);
    // The smallest count lets the assembler take any frame some gauge could accept. With gauges
    // asking for 5 and 3, a frame with 4 preambles is taken, but Addressee lets only the second
    // gauge answer.
    int fewest = gauges_[0].image.identity.requestPreambles;
    for (const GaugeStore& other : gauges_)
        fewest = std::min<int>(fewest, other.image.identity.requestPreambles);
    return fewest;
}

void SimulatedGauge::HeldReplySent()
{
    base::MutexLock lock(mutex_);
    ++counters_.lateReplies;
}

Outgoing SimulatedGauge::Answer(const RequestFrame& request)
{
    base::MutexLock lock(mutex_);
    // Bad check bytes and frames for no gauge are counted apart and not logged, so
    // counters_.requests counts only frames that some gauge takes.
    if (!request.checkByteOk)
    {
        ++counters_.badCheckBytes;
        return {};
    }
    const std::optional<std::size_t> gauge = Addressee(gauges_, request);
    if (!gauge)
    {
        ++counters_.otherAddress;
        return {};
    }
    if (requests_.size() >= kRequestLogLimit) // the oldest tenth goes; the capacity stays
        requests_.erase(requests_.begin(), requests_.begin() + kRequestLogLimit / 10);
    requests_.push_back({request.command, PointIndexOf(request), *gauge});
    ++counters_.requests;
    // Waiters wake only once Answer returns and releases the mutex, and by then the reply may not
    // yet have been written.
    requestArrived_.notify_all();

    GaugeStore& store = gauges_[*gauge];
    // Computed for every answered request from the current weight, temperature and noise, then
    // passed through liveEdit_ if it is set.
    link::LiveReadings sensed = ComputeLiveReadings(store.image, grams_, celsius_, noise_, random_);
    if (liveEdit_)
        liveEdit_(sensed);
    RequestReply reply = ReplyToRequest(store, faults_, request, sensed);
    // replyFrames is 0 when a fault suppressed the reply, so replies can fall behind requests.
    counters_.replies += static_cast<std::size_t>(reply.replyFrames);
    // Pacing and turnaround are read under the lock for this reply only, so a SetPacing made
    // meanwhile affects the next one.
    Outgoing out{std::move(reply.bytes), paced_, turnaroundMs_, std::nullopt};
    if (reply.late)
        out.lateBy = faults_.lateReplyDelay;
    return out;
}

} // namespace dorvane::sim
