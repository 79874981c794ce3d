// File calls that do what the system's do and record each, as the power-cut model sees it,
// for the files and folders below one folder.
#pragma once

#include "CrashModel.h"

#include "platform/FileCallsPosix.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <sys/stat.h>

namespace crash {

class PosixRecorder : public platform::FileCalls
{
public:
    // Takes the image of everything below root as it is, then records the calls on it that
    // go through the file calls, each write handed over in pieces of at most piece bytes.
    PosixRecorder(const QString &root, qint64 piece);
    ~PosixRecorder() override;

    History &history() { return m_history; }
    // The command has reported success.
    void reported();

    int open(const char *path, int flags, mode_t mode) override;
    int openat(int folder, const char *name, int flags, mode_t mode) override;
    int mkdir(const char *path, mode_t mode) override;
    int mkdirat(int folder, const char *name, mode_t mode) override;
    ssize_t write(int file, const void *data, size_t size) override;
    // Recorded as the write of the bytes it copies.
    ssize_t sendfile(int out, int in, off_t *offset, size_t count) override;
    int fsync(int file) override;
    int fdatasync(int file) override;
    int ftruncate(int file, off_t length) override;
    int fallocate(int file, int mode, off_t offset, off_t length) override;
    int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags) override;
    int renameat(int fromFolder, const char *from, int toFolder, const char *to) override;
    int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                  unsigned int flags) override;
    int unlink(const char *path) override;
    int unlinkat(int folder, const char *name, int flags) override;
    int fchmod(int file, mode_t mode) override;
    int fchown(int file, uid_t owner, gid_t group) override;
    int fsetxattr(int file, const char *name, const void *value, size_t size, int flags) override;
    int fremovexattr(int file, const char *name) override;

private:
    using Node = History::Node;

    void scan(const QByteArray &path, Node folder);
    std::optional<Node> nodeOf(const struct stat &status) const;
    std::optional<Node> nodeOfDescriptor(int file) const;
    // The folder a name given relative to folder is in, and its last part.
    std::optional<Node> folderOf(int folder, const char *name, QByteArray *last) const;
    void recordNewFolder(int folder, const char *name);
    void opened(int folder, const char *name, int flags, bool existed, int file);
    void attributesChanged(int file);

    History m_history;
    QHash<ino_t, Node> m_nodes;
    dev_t m_device = 0;
    QMutex m_mutex; // the workbook's threads write too
};

// Owner, group, mode and extended attributes of an open file.
Attributes attributesOf(int file);

} // namespace crash
