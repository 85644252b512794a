#pragma once
#include "platform/BrowserTabSource.h"

namespace platform {

// Browsers here offer no way to read another program's tabs that the person grants browser by
// browser, so no supported browser counts as running: the reader then shows nothing and never
// reports a refusal that did not happen.
class LinuxBrowserTabSource : public BrowserTabSource {
public:
    bool isRunning(const QString&) override { return false; }
    Answer run(const QString&) override { return Failure{}; }
};

} // namespace platform
