// File calls that do what Windows' do and record each, as the power-cut model sees it, for
// the files and folders below one folder: FlushFileBuffers is a sync, MoveFileExW with
// MOVEFILE_WRITE_THROUGH a rename with its folders' syncs, ReplaceFileW its two renames with
// no sync.
#pragma once

#include "CrashModel.h"

#include "platform/FileCallsWindows.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace crash {

class WindowsRecorder : public platform::FileCalls
{
public:
    WindowsRecorder(const QString &root, qint64 piece);
    ~WindowsRecorder() override;

    History &history() { return m_history; }
    void reported();

    HANDLE createFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE model) override;
    BOOL writeFile(HANDLE file, const void *data, DWORD size, DWORD *written) override;
    BOOL flushFileBuffers(HANDLE file) override;
    BOOL setEndOfFile(HANDLE file) override;
    BOOL moveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags) override;
    BOOL replaceFile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags) override;
    BOOL deleteFile(LPCWSTR path) override;
    BOOL createDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security) override;

private:
    using Node = History::Node;

    void scan(const QString &path, Node folder);
    std::optional<Node> nodeOfHandle(HANDLE file) const;
    std::optional<Node> nodeOfPath(const QString &path) const;
    // The folder of a path, and its last part.
    std::optional<Node> folderOf(LPCWSTR path, QByteArray *last) const;
    void renamed(LPCWSTR from, LPCWSTR to);

    History m_history;
    QHash<quint64, Node> m_nodes;
    QMutex m_mutex;
};

} // namespace crash
