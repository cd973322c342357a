#pragma once

// A small file system of its own for one test (a tmpfs mount), to see what
// the program does when the disk fills up or can only be read. Mounting needs
// root: without it, valid() is false and the test skips.

#include <QString>
#include <QTemporaryDir>

class SmallDisk {
public:
    // sizeKb: the size of the file system.
    explicit SmallDisk(int sizeKb = 2048);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool valid() const { return m_mounted; }
    // The mount point, with a trailing '/'.
    QString path() const;
    // Fills the disk until fewer than leaveBytes are free (one file "fill").
    void fill(qint64 leaveBytes = 0);
    // Frees what fill() took.
    void unfill();
    // Makes the whole file system read-only (or writable again).
    bool setReadOnly(bool readOnly);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
