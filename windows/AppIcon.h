#pragma once

#include <QIcon>

namespace dorvane::windows
{

// The program's icon in every size it ships (16 to 256 pixels), from the compiled-in
// resources. Every top-level window sets it; the desktop entry names the same drawing.
QIcon AppIcon();

// The sizes compiled in, smallest first.
inline constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace dorvane::windows
