#pragma once

#include <QCoreApplication>

namespace dorvane::app
{

// The translation context of this library's texts (Tr::tr): one per library, so a
// renamed or moved class keeps its texts' English. Texts marked ahead of use name it as well:
// QT_TRANSLATE_NOOP("Dorvane::App", "...").
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(Dorvane::App)
};

} // namespace dorvane::app
