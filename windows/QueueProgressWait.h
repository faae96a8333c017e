#pragma once

#include "core/SettingsStore.h"

#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <functional>

class QWidget;

namespace dorvane::windows
{

inline constexpr const char* kLoadingCaption =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Загрузка параметров из прибора");
inline constexpr const char* kWritingCaption =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Запись параметров в прибор");
inline constexpr const char* kQueueWaitBodyText =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "\r\n      Нажмите Esc или Cancel для выхода.");
inline constexpr std::chrono::milliseconds kQueueWaitRound{300};

struct QueueWaitOptions
{
    std::chrono::milliseconds round = kQueueWaitRound;           // between two looks at the queue
    core::SettingsStore profile = core::SettingsStore::ApplicationProfile(); // the window's position
};

// Shows a pseudo-modal progress window over mainWindow until pendingCount() reaches 0 or the
// user cancels (Esc or Cancel). The rounds are waited in the event loop, so the main window
// keeps painting and running its timers. The bar shows how much of the queue has drained
// since the start; when the queue grows past its starting size, it starts again against the
// new size. Returns true when the user cancelled: the queued commands stay queued.
bool WaitForQueueWithProgress(QWidget* mainWindow, bool writing,
                              const std::function<std::size_t()>& pendingCount,
                              const QueueWaitOptions& options = {});

} // namespace dorvane::windows
