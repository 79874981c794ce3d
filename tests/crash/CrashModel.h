// What a power cut may leave on the disk: the history of a command's calls on files and
// folders, and every state of the files that a power cut at any moment of it may leave.
//
// The disk keeps what it has confirmed and may lose the rest:
// - a file's data written since its last sync (full or data-only) persists as any subset of
//   its 4 KiB blocks; a lost block keeps its old bytes, and zeros past the old end; the file's
//   length is any it had since that sync;
// - its owner, group, mode and extended attributes set since its last full sync may each be
//   lost; a data-only sync does not keep them;
// - a folder's entry changes (new name, link, rename, removal) since its last sync persist as
//   a prefix of them in the order made, a rename whole, each folder on its own.
// States are held as changes over the image before the command, and a state is counted once
// however many choices lead to it: files no name leads to are no part of it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace crash {

inline constexpr qint64 kBlock = 4096;

struct Attributes
{
    quint32 owner = 0;
    quint32 group = 0;
    quint32 mode = 0;
    QMap<QByteArray, QByteArray> extended;
    bool operator==(const Attributes &) const = default;
};

// A file as a state leaves it, under one of its names.
struct StateFile
{
    QByteArray bytes;
    Attributes attributes;
};

// A state: every regular file a name leads to from the root folder, by its path below it
// ("base.dat", "backups/base-....dat"); folders by their paths with a slash at the end.
struct State
{
    QMap<QByteArray, StateFile> files;
    QSet<QByteArray> folders;
    // Whether the command had reported success when the power went.
    bool reported = false;
    // The calls made before the power went.
    int calls = 0;

    const StateFile *file(const QByteArray &path) const
    {
        const auto found = files.constFind(path);
        return found == files.constEnd() ? nullptr : &*found;
    }
};

struct Disk;

// The image before a command and the calls it made, as the recorders saw them.
class History
{
public:
    using Node = int;

    History();
    ~History();
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    // The image before the command, as found on the disk (all of it confirmed). The root
    // folder is node 0.
    Node addFolder(Node parent, const QByteArray &name);
    Node addFile(Node folder, const QByteArray &name, const QByteArray &bytes,
                 const Attributes &attributes);
    // Another name of a file already added.
    void addName(Node folder, const QByteArray &name, Node file);
    static constexpr Node root() { return 0; }

    // The calls, as they were made.
    Node createFile(const Attributes &attributes); // a file with no name yet
    Node createFolder(Node parent, const QByteArray &name, const Attributes &attributes);
    void write(Node file, qint64 offset, const QByteArray &bytes);
    void truncate(Node file, qint64 length);
    void setAttributes(Node file, const Attributes &attributes);
    void sync(Node node); // a file's or a folder's full sync
    void syncData(Node file);
    void link(Node folder, const QByteArray &name, Node file);
    void unlink(Node folder, const QByteArray &name);
    void rename(Node fromFolder, const QByteArray &from, Node toFolder, const QByteArray &to);
    // The command reported success: the states from here on are held to what it promised.
    void reported();

    // For the recorders: what a name leads to now, a file's length now, the kind of a node.
    std::optional<Node> entry(Node folder, const QByteArray &name) const;
    qint64 length(Node file) const;
    bool isFolder(Node node) const;
    // The calls recorded, in words.
    QStringList calls() const;
    int callCount() const { return int(m_ops.size()); }
    // How many syncs (of files and folders) were recorded.
    int syncCount() const;
    // The sync with this index among them is forgotten, as a fault that left it out would:
    // for the tests of the check itself.
    void forgetSync(int index);

    // One call, as the model sees it.
    struct Op
    {
        enum Kind {
            CreateFile,
            CreateFolder,
            Write,
            Truncate,
            SetAttributes,
            Sync,
            SyncData,
            Link,
            Unlink,
            Rename,
            Reported,
        } kind;
        Node node = -1;
        Node folder = -1;
        Node toFolder = -1;
        QByteArray name;
        QByteArray toName;
        QByteArray bytes;
        qint64 offset = 0;
        Attributes attributes;
    };
    const QList<Op> &ops() const { return m_ops; }
    const Disk &before() const { return *m_before; }

private:
    void record(Op op);

    std::unique_ptr<Disk> m_before; // the image before the command
    std::unique_ptr<Disk> m_now; // after every call recorded so far
    QList<Op> m_ops;
};

// One state's failures, in words: empty when it keeps what is promised.
using StateCheck = std::function<QStringList(const State &)>;

// Checks every state (or samples of them) and says what the first failing one broke, with
// the calls made before it; empty when none fails.
struct Verdict
{
    qint64 states = 0;
    QString failure;
};
// Every state, failing when one moment has more than maxAtOnce of them (sample those instead).
Verdict checkAll(const History &history, const StateCheck &check,
                 qint64 maxAtOnce = qint64(1) << 16);
// count states, each of a random moment and random choices from seed; half of the moments
// from the last write on.
Verdict checkSample(const History &history, quint32 seed, int count, const StateCheck &check);

} // namespace crash
