#pragma once
// The gallery's own model as a rendering run builds it: inert, over doubles that write down
// any call that would leave the process, in a private home, at a fixed moment.

#include "app/AppModel.h"
#include "gallery/GalleryServiceFactory.h"
#include "gallery/StateGallery.h"
#include "platform/Runtime.h"
#include "StrictPlatform.h"
#include "support/TempHome.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <QThreadPool>
#include <QTimeZone>
#include <QWidget>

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

    // Every state's view in light and dark, laid out and themed exactly as for its picture,
    // handed over with the state's name ("group/state") and the scheme it was drawn in.
    void eachPictureInBothSchemes(
        const std::function<void(const std::string& id, QWidget* view, bool dark)>& look) {
        for (const GalleryState& state : StateGallery::states()) {
            const std::string id = (state.group + u'/' + state.state).toStdString();
            state.apply(*model);
            const std::unique_ptr<QWidget> view = state.view(*model);
            ASSERT_NE(view, nullptr) << id;
            for (const bool dark : {false, true}) {
                ASSERT_TRUE(StateGallery::png(view.get(), dark)) << id;
                look(id, view.get(), dark);
            }
        }
    }

    TempHome home;
    StrictPlatform platform;
    GalleryServiceFactory factory;
    std::unique_ptr<AppModel> model;
};
