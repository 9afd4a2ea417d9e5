// Icons of installed applications by identifier, through freedesktop desktop entries: "<id>.desktop"
// in the XDG application folders, its Icon through the icon theme. Each distinct list of identifiers
// is looked up once per process; later calls are a dictionary lookup. GUI thread only.
#pragma once

#include <QIcon>
#include <QString>

#include <vector>

namespace orvanta::AppIcons {

// The icon of the first identifier that names an installed application; a null icon when none does
// (also for the empty list). An absence is remembered like an icon.
QIcon icon(const std::vector<QString>& ids);

// Forgets every lookup, for tests that change the XDG folders between lookups.
void clearCache();

} // namespace orvanta::AppIcons
