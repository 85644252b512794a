#pragma once
// One situation of the state gallery: where its pictures go, what the manifest says about it,
// how the model is put into it and which view shows it.

#include <functional>
#include <memory>
#include <QString>

class AppModel;
class QWidget;

struct GalleryState {
    // The output sub-folder and the manifest's group: "panel", "permissions", "onboarding",
    // "settings" or "window".
    QString group;
    // Lower-case words joined by hyphens; the stem of the picture files. Unique within a group.
    QString state;
    QString title;
    QString description;
    // Puts the model into the state. Called again before every picture, so it sets everything
    // it relies on (every state starts from the baseline).
    std::function<void(AppModel&)> apply;
    // Builds a fresh view tree from the model as `apply` left it, framed as a card; none when
    // no view builder is registered for the state's kind of view.
    std::function<std::unique_ptr<QWidget>(AppModel&)> view;
};
