#pragma once

#include <QObject>

namespace dorvane::calib::ui
{

// The short chime that confirms a captured point: a WAV from the Qt resources, played without
// waiting for it. The effect is made on the first Play, by the player module that brings in Qt
// Multimedia (loaded then, not at the program's start), so a dialog that captures nothing never
// touches the audio system; without an audio device or the module the sound is silently not
// heard.
class ConfirmSound : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kResource = "qrc:/sound/confirm.wav";

    explicit ConfirmSound(QObject* parent = nullptr);
    ~ConfirmSound() override;

    void Play();
    // How often Play was called (tests: the sound was asked for).
    int PlayCount() const { return plays_; }

private:
    QObject* effect_ = nullptr; // the module's sound effect
    int plays_ = 0;
};

} // namespace dorvane::calib::ui
