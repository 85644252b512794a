#pragma once
// The person's light or dark scheme, kept as it changes: the desktop's stated preference as the
// desktop announces it, else the application palette's window colour whenever that palette
// changes. Nothing waits on the desktop; the views it keeps themed switch in place, and so do
// the views opened over them while they are open (popovers, sheets, menus: a text field's own
// menu as well as the program's).

#include "ui/panel/Theme.h"

#include <QObject>

class QWidget;

class SchemeFollower : public QObject {
    Q_OBJECT
public:
    explicit SchemeFollower(QObject* parent = nullptr);

    // The program's one follower, made on first use on the main thread.
    static SchemeFollower& shared();

    // The scheme last known.
    Scheme scheme() const { return scheme_; }
    // Gives `root` the scheme now and again at every change, for as long as `root` lives.
    void follow(QWidget* root);
    // A view opened over another (a popover, a sheet, a context menu): opens in the scheme of
    // `opener`'s tree (the person's when there is none) and takes the person's at every change
    // after, for as long as it lives. A menu is styled as the program's menus are.
    void follow(QWidget* view, const QWidget* opener);

signals:
    void schemeChanged(Scheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recheck();
    // Gives `view` `now` and keeps it following.
    void keep(QWidget* view, Scheme now);

    Scheme scheme_;
};
