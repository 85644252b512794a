#pragma once
// How a failure of the cloud database reads in the link's line and in the setup issues.

#include "platform/CloudError.h"

#include <QString>

namespace CloudErrorText {

// "offline", "iCloud storage full", "iCloud not signed in", "CloudKit error <n>", or the
// failure's own text when it has no code.
QString describe(const platform::CloudError& error);

} // namespace CloudErrorText
