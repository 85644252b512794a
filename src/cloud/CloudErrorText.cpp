/*
 * Maps a cloud failure to short text. Both network codes read "offline", quota and sign-in codes
 * get their own words, any other code shows its number, and a failure without a code keeps its own
 * text.
 */
#include "cloud/CloudErrorText.h"

namespace CloudErrorText {

QString describe(const platform::CloudError& error) {
    if (!error.code) return error.text;
    switch (*error.code) {
    case platform::CloudError::networkUnavailable:
    case platform::CloudError::networkFailure:
        return QStringLiteral("offline");
    case platform::CloudError::quotaExceeded:
        return QStringLiteral("iCloud storage full");
    case platform::CloudError::notAuthenticated:
        return QStringLiteral("iCloud not signed in");
    default:
        return QStringLiteral("CloudKit error %1").arg(*error.code);
    }
}

} // namespace CloudErrorText
