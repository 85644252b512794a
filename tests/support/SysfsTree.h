#pragma once
// A fake sysfs class folder in a private temporary folder: each entry is a folder of small
// attribute files, as the kernel lays them out.

#include <map>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class SysfsTree {
public:
    SysfsTree();
    SysfsTree(const SysfsTree&) = delete;
    SysfsTree& operator=(const SysfsTree&) = delete;

    // The class folder (holds the entries).
    QString root() const { return dir_.path() + "/class"; }
    // Creates the entry `name` (if needed) and writes its attributes.
    void entry(const QString& name, const std::map<QString, QByteArray>& attributes);
    // Writes one attribute of an entry.
    void set(const QString& name, const QString& attribute, const QByteArray& value);
    // Removes one attribute of an entry.
    void remove(const QString& name, const QString& attribute);
    // Removes the whole class folder.
    void removeRoot();

private:
    QTemporaryDir dir_;
};
