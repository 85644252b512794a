#pragma once
// The person's light or dark scheme, kept as it changes: the desktop's stated preference as the
// desktop announces it, else the application palette's window colour whenever that palette
// changes. Nothing waits on the desktop; the views it keeps themed switch in place. The menus
// that Qt's own widgets open in those views (a text field's) take the views' scheme too.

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

signals:
    void schemeChanged(Scheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recheck();

    Scheme scheme_;
};
