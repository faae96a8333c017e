// The confirmation sound's player, built as a module of its own: Qt Multimedia and the audio
// libraries under it come into the program when the first point is captured, not at its start.
// ConfirmSound loads this module and makes its effect through the one function below.

#include <QObject>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

// A sound effect for source (a URL, e.g. from the program's resources), owned by parent. Its
// play() and stop() are slots, so the caller needs no Qt Multimedia headers.
extern "C" Q_DECL_EXPORT QObject* DorvaneCreateSoundEffect(QObject* parent, const char* source)
{
    auto* effect = new QSoundEffect(parent);
    effect->setSource(QUrl(QString::fromUtf8(source)));
    return effect;
}
