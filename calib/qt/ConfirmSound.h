#pragma once

#include <QObject>

class QSoundEffect;

// The short chime that confirms a captured point: a WAV from the Qt resources, played without
// waiting for it. The effect is made on the first Play, so a dialog that captures nothing never
// touches the audio system; without an audio device the sound is silently not heard.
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
    QSoundEffect* effect_ = nullptr;
    int plays_ = 0;
};
