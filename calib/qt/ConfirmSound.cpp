#include "calib/qt/ConfirmSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMetaObject>
#include <QStringList>

// The resource lives in a static library; its registration has to be asked for by name, at
// global scope.
static void RegisterSoundResource()
{
    Q_INIT_RESOURCE(sound);
}

namespace dorvane::calib::ui
{

namespace
{

using CreateEffect = QObject* (*)(QObject* parent, const char* source);

// The player module's factory, or null when the module cannot be loaded (the sound is then not
// heard, as without an audio device). Looked up once; the module stays loaded.
CreateEffect EffectFactory()
{
    static const CreateEffect factory = []() -> CreateEffect
    {
        if (QCoreApplication::instance() == nullptr)
            return nullptr;
        const QString programDir = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
        QStringList candidates;
        candidates << QDir(programDir).filePath(
            QStringLiteral(DORVANE_SOUND_MODULE_FROM_BIN "/" DORVANE_SOUND_MODULE_NAME));
        // The build's own copy only for programs run from the build tree: an installed program
        // never loads code from a folder that was merely its build place.
        const QString buildDir = QDir(QStringLiteral(DORVANE_BUILD_DIR)).canonicalPath();
        if (!buildDir.isEmpty() && programDir.startsWith(buildDir + QLatin1Char('/')))
            candidates << QStringLiteral(DORVANE_SOUND_MODULE_BUILT);
        for (const QString& path : candidates)
        {
            QLibrary module(path);
            if (auto create =
                    reinterpret_cast<CreateEffect>(module.resolve("DorvaneCreateSoundEffect")))
                return create;
        }
        return nullptr;
    }();
    return factory;
}

} // namespace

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
        if (const CreateEffect create = EffectFactory())
            effect_ = create(this, kResource);
        if (effect_ == nullptr)
            return;
    }
    // A sound still playing starts again; play() returns at once.
    QMetaObject::invokeMethod(effect_, "stop");
    QMetaObject::invokeMethod(effect_, "play");
}

} // namespace dorvane::calib::ui
