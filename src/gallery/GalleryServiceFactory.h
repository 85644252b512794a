#pragma once
// How the gallery's model is made: the standard services over whatever platform facilities are
// installed, without the two steps that would read the person's own settings (the former
// identifier's defaults, the login-item registration). The fixtures set what they show.

#include "app/ServiceFactory.h"

class GalleryServiceFactory : public ServiceFactory {
public:
    void migratePreferences() override {}
    bool loginItemEnabled() override { return false; }
};
