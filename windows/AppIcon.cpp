#include "windows/AppIcon.h"

// The resource file is compiled into a static library: nothing would pull its initialiser
// into the program unless it is named here.
static void InitIconResources()
{
    Q_INIT_RESOURCE(dorvane);
}

namespace dorvane::windows
{

QIcon AppIcon()
{
    // Registered once; the icon itself is made on each call, so no pixmap outlives the
    // application object in a static.
    static const bool registered = (InitIconResources(), true);
    (void)registered;
    QIcon icon;
    for (int size : kAppIconSizes)
        icon.addFile(QStringLiteral(":/icons/dorvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace dorvane::windows
