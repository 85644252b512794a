#pragma once
// A view's refresh that runs only while someone can see the view. The services announce every
// reading whether a view is open or not; a closed panel, a settings window behind its close
// button or a minimised main window has nothing to show for it, and measuring text for it is
// wasted work. Asked while its view cannot be seen, the follower only notes that the view is
// out of date; the view is made again once, when it comes on screen, from the state the model
// holds then.
//
// A view that also refreshes for other reasons (a new snapshot handed to it) says so with
// `upToDate()`, so that coming on screen does not make it twice.

#include <functional>
#include <QObject>
#include <QPointer>
#include <QWidget>


class WhileShown : public QObject {
    Q_OBJECT
public:
    // Where being seen is judged: the view itself, or, for a view that hides itself while it has
    // nothing to show (and must hear of the change that gives it something), the widget it sits
    // in.
    enum class Place { view, parent };

    // Follows `view` and goes with it; `refresh` makes the view again from the live model.
    WhileShown(QWidget* view, std::function<void()> refresh, Place place = Place::view);

    // Refreshes at once when the view can be seen, else notes it as out of date.
    void request();
    // The view has just been made from the newest state.
    void upToDate() { stale_ = false; }
    bool isStale() const { return stale_; }
    QWidget* view() const { return view_; }

    // Whether what `view` draws can be seen: it and every widget around it are shown, and its
    // window is not minimised.
    static bool onScreen(const QWidget* view);
    // Brings every out-of-date view in `root`'s tree that comes on screen with `root` up to date
    // now, outer views first; for a window about to be shown, so that it is placed and sized
    // with what it will show. The views that fell behind need not be on screen yet.
    static void catchUp(QWidget* root);
    // Gives `root` the colour scheme in force, when it was drawn in another: a window that was
    // hidden when the desktop switched takes the new scheme before it is shown.
    static void takeScheme(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();
    // The widget whose being seen counts; a view not placed yet stands for itself.
    QWidget* place() const;
    void watch(QWidget* widget);

    QWidget* view_;
    std::function<void()> refresh_;
    Place where_;
    QPointer<QWidget> watched_;
    bool stale_ = false;
};
