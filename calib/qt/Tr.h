#pragma once

#include <QCoreApplication>

namespace dorvane::calib::ui
{

// The translation context of this library's window texts (Tr::tr): one per library, so a
// renamed or moved class keeps its texts' English. Texts marked ahead of use name it as well:
// QT_TRANSLATE_NOOP("Dorvane::Calib", "...").
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(Dorvane::Calib)
};

} // namespace dorvane::calib::ui
