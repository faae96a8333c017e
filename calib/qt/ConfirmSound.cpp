#include "calib/qt/ConfirmSound.h"

#include <QSoundEffect>
#include <QUrl>

// The resource lives in a static library; its registration has to be asked for by name, at
// global scope.
static void RegisterSoundResource()
{
    Q_INIT_RESOURCE(sound);
}

ConfirmSound::ConfirmSound(QObject* parent) : QObject(parent)
{
    RegisterSoundResource();
}

ConfirmSound::~ConfirmSound() = default;

void ConfirmSound::Play()
{
    ++plays_;
    if (effect_ == nullptr)
    {
        effect_ = new QSoundEffect(this);
        effect_->setSource(QUrl(QString::fromLatin1(kResource)));
    }
    // A sound still playing starts again; play() returns at once.
    effect_->stop();
    effect_->play();
}
