#pragma once
// A private home folder for one test: installed as the program's home while it lives.

#include "platform/fake/FakeEnvironment.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    // Absolute path of `relative` inside the home.
    QString file(const QString& relative) const { return dir_.path() + "/" + relative; }
    // Writes a file (creating its folders); returns its absolute path.
    QString write(const QString& relative, const QByteArray& content) const;
    platform::FakeEnvironment& env() { return env_; }

private:
    QTemporaryDir dir_;
    platform::FakeEnvironment env_;
};
