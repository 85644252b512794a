#pragma once
// The gallery's own model as a rendering run builds it: inert, over doubles that write down
// any call that would leave the process, in a private home, at a fixed moment.

#include "app/AppModel.h"
#include "gallery/GalleryServiceFactory.h"
#include "gallery/StateGallery.h"
#include "platform/Runtime.h"
#include "StrictPlatform.h"
#include "support/TempHome.h"

#include <memory>
#include <QThreadPool>
#include <QTimeZone>

struct GalleryRig {
    static QDateTime fixedNow() { return QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC); }

    GalleryRig() {
        Runtime::inert = true;
        StateGallery::setClock(&fixedNow);
        model = std::make_unique<AppModel>(factory);
    }
    ~GalleryRig() {
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        StateGallery::setClock({});
        Runtime::inert = false;
    }
    GalleryRig(const GalleryRig&) = delete;
    GalleryRig& operator=(const GalleryRig&) = delete;

    TempHome home;
    StrictPlatform platform;
    GalleryServiceFactory factory;
    std::unique_ptr<AppModel> model;
};
