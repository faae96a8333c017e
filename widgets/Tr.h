#pragma once

#include <QCoreApplication>

namespace dorvane::widgets
{

// The translation context of this library's window texts (Tr::tr): one per library, so a
// renamed or moved class keeps its texts' English. Texts marked ahead of use name it as well:
// QT_TRANSLATE_NOOP("Dorvane::Widgets", "...").
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(Dorvane::Widgets)
};

} // namespace dorvane::widgets
