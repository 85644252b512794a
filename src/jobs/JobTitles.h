#pragma once
// A job's title and displayed folder, made from its working folder.

#include <QString>

namespace JobTitles {

// The checkout's label ("storefront · main") inside a git checkout; otherwise the folder's
// last component; "a session" when that is empty.
QString project(const QString& folder);

// The folder with the home folder written as "~" ("~/code/api"); other paths unchanged.
QString homeRelative(const QString& folder);

} // namespace JobTitles
