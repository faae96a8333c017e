#pragma once

#include "calib/CalibFit.h"
#include "calib/CalibrationSettings.h"
#include "calib/StabilityWindow.h"

#include <cstdint>
#include <vector>

namespace dorvane::calib
{

// The capture of calibration points from live readings, without windows. It is handed each
// tick's latest reading and the weight buttons' presses, keeps the two stability windows and
// the working set of points, and captures a point for the armed weight once both codes have
// settled on enough readings that were asked for after the press. What each step did comes
// back as data; showing it (texts, charts, sound) is the caller's business.
class CaptureSession
{
public:
    static constexpr int kMaxPoints = 40; // what the gauge holds
    // Ticks without a new reading (and no write pending) before the gauge counts as silent.
    static constexpr int kSilentTicks = 4;
    // Readings after the press that must be sampled before a point is captured: more than a
    // stability test looks at, so that no reading of the previous load is left in it.
    static constexpr int kArmedSamplesNeeded = StabilityWindow::kTestSamples + 1;

    // The latest live reading at a tick.
    struct Reading
    {
        std::uint64_t answered = 0; // number of the request it answered; 0 before any
        double strainCode = 0;
        double tempCode = 0;
        double temperature = 0;
        bool writesPending = false; // a write holds the live readings back
    };

    // One code's sample at a tick.
    struct CodeStep
    {
        bool grew = false;             // the window had room: its sample count went up
        bool stabilityChanged = false; // the stable flag flipped on this sample
    };

    // A capture that was due at a tick.
    enum class Capture
    {
        None,
        Added,         // the point was added and the fit redone; the weight is disarmed
        RefusedFull,   // the list holds kMaxPoints already; the weight is disarmed
        RefusedWeight, // the armed weight is not a finite number; the weight is disarmed
        Checked,       // check mode: the steady reading is given back, no point is added;
                       // the weight is disarmed
    };

    // What a steady reading under the armed weight is for.
    enum class Mode
    {
        Calibrate, // a calibration point
        Check,     // a check of the coefficients (as found, as left): the list is untouched
    };

    enum class Kind
    {
        Stale,   // nothing new since the last tick
        NoValue, // new, but a zero or not-a-number code: not a sample
        Sampled, // new and sampled into both windows
    };

    struct TickResult
    {
        Kind kind = Kind::Stale;
        bool becameSilent = false; // this tick was the kSilentTicks-th without a reading
        CodeStep strain;
        CodeStep temp;
        Capture capture = Capture::None;
        int weightIndex = -1; // of the capture (also when refused)
        double weight = 0;    // of the capture (also when refused)
        double strainMean = 0;
        double tempMean = 0;
        // Of the samples the means were taken from (Added and Checked).
        double strainStdDev = 0;
        double tempStdDev = 0;
        int samples = 0;
    };

    enum class Press
    {
        Armed,
        Disarmed, // the armed weight's button pressed again
        Ignored,  // out of range, the list full, or another weight armed
    };

    // settings must outlive the session; the sigma multiplier and the weights are read when
    // used.
    explicit CaptureSession(const CalibrationSettings& settings) : settings_(settings) {}

    TickResult OnTick(const Reading& reading);
    // The number of the live-readings request sent at the end of a tick (0: none was sent).
    void OnRequested(std::uint64_t request);
    Press PressWeight(int k);
    // Switching disarms the armed weight: a press meant for a point must not become a check.
    void SetMode(Mode mode);
    Mode CurrentMode() const { return mode_; }
    // Removes every point and refits (the armed weight stays armed).
    void ResetPoints();
    // Removes the points at these indexes of the list as it is now, and refits.
    void RemovePoints(std::vector<int> indexes);

    int ArmedWeight() const { return armed_; } // -1 when none
    // Samples of both codes read after the armed weight's button was pressed.
    int ArmedSamples() const { return armedSamples_; }
    bool Silent() const { return silentTicks_ >= kSilentTicks; }
    bool Full() const { return fit_.PointCount() >= kMaxPoints; }

    // The working set; the caller fills it with the gauge's stored points.
    CalibFit& Fit() { return fit_; }
    const CalibFit& Fit() const { return fit_; }
    // Fixed addresses for the lifetime of the session: the charts draw from them.
    const StabilityWindow& StrainWindow() const { return strainWindow_; }
    const StabilityWindow& TempWindow() const { return tempWindow_; }

private:
    CodeStep Sample(StabilityWindow& window, double value) const;
    void CaptureArmed(TickResult& result);

    const CalibrationSettings& settings_;
    CalibFit fit_;
    StabilityWindow strainWindow_;
    StabilityWindow tempWindow_;
    int armed_ = -1;
    Mode mode_ = Mode::Calibrate;
    // The number of the last request sent and of the last reading sampled; the last request
    // sent before the weight was armed; samples taken since then.
    std::uint64_t lastRequested_ = 0;
    std::uint64_t lastSampled_ = 0;
    std::uint64_t armedAfter_ = 0;
    int armedSamples_ = 0;
    int silentTicks_ = 0;
};

} // namespace dorvane::calib
