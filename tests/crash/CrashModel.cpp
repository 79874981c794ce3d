// The disk of the power-cut model: the calls replayed over the image before them, and the
// states a power cut leaves at each moment, built from the choices the model allows.
#include "CrashModel.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace crash {

using Node = History::Node;

namespace {

// One edit of a folder's entries: the name is set to node, or taken out when node is empty. Edits
// that must reach the disk together travel in one list.
struct Change
{
    QByteArray name;
    std::optional<Node> node; // none: the name goes
};

// A file twice over: durable is what its last sync confirmed, current what the calls so far made
// of it. A cut may leave mixtures of the two, built from lengths and dirty.
struct FileNode
{
    QByteArray durable;
    QByteArray current;
    QList<qint64> lengths {0}; // every length since the last sync, the confirmed one first
    QSet<qint64> dirty; // blocks written since the last sync
    Attributes durableAttributes;
    Attributes attributes;
};

struct FolderNode
{
    QMap<QByteArray, Node> durable;
    QMap<QByteArray, Node> current;
    // Each element goes to the disk whole or not at all, and none before the ones ahead of it. So
    // n pending elements give n + 1 possible folders, from durable alone to durable with all of
    // them, which equals current.
    QList<QList<Change>> pending; // one change of the folder's entries, in order
};

} // namespace

// A node is known by its index in nodes. Entries are never taken out, so a number stays good after
// a file's last name is gone, and replaying the same calls over an equal image gives the same
// numbers.
struct Disk
{
    struct Entry
    {
        bool folder = false;
        FileNode file;
        FolderNode entries;
    };
    QList<Entry> nodes;
    bool reported = false;

    Node add(bool folder)
    {
        Entry entry;
        entry.folder = folder;
        nodes.append(entry);
        return Node(nodes.size() - 1);
    }

    // Does the edits on current at once and queues them as a single pending element, so a state
    // shows either all of them or none.
    void change(Node folder, QList<Change> changes)
    {
        FolderNode &f = nodes[folder].entries;
        for (const Change &c : changes) {
            if (c.node)
                f.current[c.name] = *c.node;
            else
                f.current.remove(c.name);
        }
        f.pending.append(std::move(changes));
    }

    void apply(const History::Op &op)
    {
        switch (op.kind) {
        case History::Op::CreateFile: {
            // A new file has no name, so no state shows it until a Link gives it one. Its first
            // attributes count as confirmed at once.
            FileNode &file = nodes[add(false)].file;
            file.durableAttributes = file.attributes = op.attributes;
            break;
        }
        case History::Op::CreateFolder:
            add(true);
            change(op.folder, {{op.name, Node(nodes.size() - 1)}});
            break;
        case History::Op::Write: {
            FileNode &file = nodes[op.node].file;
            const qint64 end = op.offset + op.bytes.size();
            if (file.current.size() < end)
                file.current.resize(end, '\0');
            std::copy(op.bytes.cbegin(), op.bytes.cend(), file.current.begin() + op.offset);
            // Marks each block the write touches, in part or whole: two bytes at offset kBlock - 1
            // end at kBlock + 1 and mark blocks 0 and 1.
            for (qint64 block = op.offset / kBlock; block * kBlock < end; ++block)
                file.dirty.insert(block);
            if (!file.lengths.contains(file.current.size()))
                file.lengths.append(file.current.size());
            break;
        }
        case History::Op::Truncate: {
            FileNode &file = nodes[op.node].file;
            // Blocks written earlier beyond the new end stay in dirty: until a sync, a cut may
            // still leave one of the longer lengths, with those blocks in it.
            file.current.resize(op.offset, '\0');
            if (!file.lengths.contains(op.offset))
                file.lengths.append(op.offset);
            break;
        }
        case History::Op::SetAttributes:
            nodes[op.node].file.attributes = op.attributes;
            break;
        case History::Op::Sync:
        case History::Op::SyncData:
            // Syncing a folder confirms its names, not the contents of the files under them;
            // syncing a file confirms its bytes and length, not its name. A new file needs both to
            // outlast a cut.
            if (nodes[op.node].folder) {
                FolderNode &folder = nodes[op.node].entries;
                folder.durable = folder.current;
                folder.pending.clear();
            } else {
                FileNode &file = nodes[op.node].file;
                file.durable = file.current;
                file.lengths = {file.current.size()};
                file.dirty.clear();
                // A data sync leaves the attributes open: owner, mode and extended attributes set
                // before it may still come back old.
                if (op.kind == History::Op::Sync)
                    file.durableAttributes = file.attributes;
            }
            break;
        case History::Op::Link:
            change(op.folder, {{op.name, op.node}});
            break;
        case History::Op::Unlink:
            change(op.folder, {{op.name, std::nullopt}});
            break;
        case History::Op::Rename: {
            // The -1 stands for a name the folder does not have. Such a rename changes nothing,
            // and neither does one onto itself.
            const std::optional<Node> moved = nodes[op.folder].entries.current.value(op.name, -1);
            if (*moved < 0 || (op.folder == op.toFolder && op.name == op.toName))
                break;
            if (op.folder == op.toFolder) {
                // One element holds both edits, so no cut separates the removal of the old name
                // from the setting of the new one. An entry already under the new name is replaced
                // in the same step.
                change(op.folder, {{op.name, std::nullopt}, {op.toName, moved}});
            } else {
                // Two folders get one edit each, and each folder's prefix is chosen on its own.
                // Until the folders are synced, a cut may leave the file under both names or under
                // neither.
                change(op.toFolder, {{op.toName, moved}});
                change(op.folder, {{op.name, std::nullopt}});
            }
            break;
        }
        case History::Op::Reported:
            reported = true;
            break;
        }
    }

    // Everything confirmed, as an image found on the disk is.
    void confirmAll()
    {
        for (Entry &entry : nodes) {
            entry.entries.durable = entry.entries.current;
            entry.entries.pending.clear();
            entry.file.durable = entry.file.current;
            entry.file.lengths = {entry.file.current.size()};
            entry.file.dirty.clear();
            entry.file.durableAttributes = entry.file.attributes;
        }
    }
};

namespace {

// The choices for one file a name leads to: its length, each block written since its sync,
// and each of owner, mode and extended attributes set since its full sync.
struct FileChoices
{
    Node node;
    QList<qint64> lengths;
    QList<qint64> blocks; // dirty blocks below the longest length, in order
    bool owner = false, mode = false, extended = false;

    // A state is one pick of each choice, so the numbers multiply: 2 lengths, 3 dirty blocks and a
    // changed mode give 2 * 8 * 2 = 32. More than 40 blocks give -1, which visitFiles takes as too
    // many, before the shift could overflow.
    qint64 count() const
    {
        if (blocks.size() > 40)
            return -1;
        return lengths.size() * (qint64(1) << blocks.size()) * (owner ? 2 : 1) * (mode ? 2 : 1)
            * (extended ? 2 : 1);
    }
};

FileChoices choicesOf(const Disk &disk, Node node)
{
    const FileNode &file = disk.nodes[node].file;
    FileChoices choices;
    choices.node = node;
    choices.lengths = file.lengths;
    const qint64 longest = *std::max_element(file.lengths.cbegin(), file.lengths.cend());
    for (qint64 block : file.dirty) {
        // A block that starts at or past the longest length shows in no state and would only
        // double the count. One past a shorter length stays a choice; checkAll drops the equal
        // states this gives by their digests.
        if (block * kBlock < longest)
            choices.blocks.append(block);
    }
    // The set has no fixed order, and a block's place in this list is its bit number in
    // visitFiles.
    std::sort(choices.blocks.begin(), choices.blocks.end());
    const Attributes &a = file.attributes, &d = file.durableAttributes;
    choices.owner = a.owner != d.owner || a.group != d.group;
    choices.mode = a.mode != d.mode;
    choices.extended = a.extended != d.extended;
    return choices;
}

// The file as one choice leaves it: lengthIndex, a bit per dirty block (set: the new bytes),
// and the three attribute bits.
StateFile fileAs(const Disk &disk, const FileChoices &choices, int lengthIndex,
                 const std::function<bool(int)> &blockKept, bool owner, bool mode, bool extended)
{
    const FileNode &file = disk.nodes[choices.node].file;
    const qint64 length = choices.lengths[lengthIndex];
    StateFile out;
    // Starts from the confirmed bytes, cut or filled with zeros to the chosen length. So a block
    // written past the confirmed end that did not arrive reads as zeros, and one before it keeps
    // its old bytes.
    out.bytes = file.durable.left(length);
    out.bytes.resize(length, '\0');
    for (int i = 0; i < choices.blocks.size(); ++i) {
        if (!blockKept(i))
            continue;
        const qint64 from = choices.blocks[i] * kBlock;
        // The chosen length may lie below the current one or, after a truncation, above it, so the
        // copy stops at whichever comes first.
        const qint64 to = qMin(qMin(from + kBlock, length), qint64(file.current.size()));
        if (from < to)
            std::copy(file.current.cbegin() + from, file.current.cbegin() + to,
                      out.bytes.begin() + from);
    }
    if (choices.blocks.isEmpty() && length == file.current.size())
        out.bytes = file.current; // shared, not copied: the whole register is large
    const Attributes &a = file.attributes, &d = file.durableAttributes;
    out.attributes.owner = owner ? a.owner : d.owner;
    out.attributes.group = owner ? a.group : d.group;
    out.attributes.mode = mode ? a.mode : d.mode;
    out.attributes.extended = extended ? a.extended : d.extended;
    return out;
}

// The folders' entries as chosen prefixes leave them.
QMap<QByteArray, Node> entriesAs(const FolderNode &folder, int prefix)
{
    // Edits are replayed over the confirmed entries in the order of the calls; a prefix equal to
    // the pending count gives current.
    QMap<QByteArray, Node> entries = folder.durable;
    for (int i = 0; i < prefix; ++i) {
        for (const Change &c : folder.pending[i]) {
            if (c.node)
                entries[c.name] = *c.node;
            else
                entries.remove(c.name);
        }
    }
    return entries;
}

// The names that lead to files, and the folders, from the root, with the folders' prefixes.
void walk(const Disk &disk, const QList<int> &prefixes, Node folder, const QByteArray &path,
          QMap<QByteArray, Node> *files, QSet<QByteArray> *folders)
{
    // A folder's path ends in a slash and the root's is empty, so a file's path is its folder's
    // path and its name. Files without a name under these prefixes are not found.
    folders->insert(path);
    const QMap<QByteArray, Node> entries = entriesAs(disk.nodes[folder].entries, prefixes[folder]);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QByteArray below = path + it.key();
        if (disk.nodes[it.value()].folder) {
            if (!folders->contains(below + '/'))
                walk(disk, prefixes, it.value(), below + '/', files, folders);
        } else {
            files->insert(below, it.value());
        }
    }
}

// Equal digests count as the same state. The call count stays out, so a disk that several calls
// leave unchanged is checked once; the reported mark goes in, so the same disk is checked again
// after success was reported.
QByteArray digestOf(const State &state)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(state.reported ? "r" : "-"));
    QList<QByteArray> folders(state.folders.cbegin(), state.folders.cend());
    std::sort(folders.begin(), folders.end());
    for (const QByteArray &folder : folders)
        hash.addData(folder + '\0');
    for (auto it = state.files.cbegin(); it != state.files.cend(); ++it) {
        const Attributes &a = it->attributes;
        hash.addData(it.key() + '\0' + QByteArray::number(it->bytes.size()) + ' '
                     + QByteArray::number(a.owner) + ' ' + QByteArray::number(a.group) + ' '
                     + QByteArray::number(a.mode) + '\0');
        for (auto x = a.extended.cbegin(); x != a.extended.cend(); ++x)
            hash.addData(x.key() + '=' + x.value().toHex() + '\0');
        hash.addData(it->bytes);
    }
    return hash.result();
}

// The states of one moment, every one or random ones.
class Moment
{
public:
    // Keeps a reference to disk, so a Moment must be used up before the next call is applied.
    Moment(const Disk &disk, int calls)
        : m_disk(disk)
        , m_calls(calls)
    {
    }

    // false when the moment has more than maxAtOnce states or a visit said stop.
    bool visitAll(qint64 maxAtOnce, const std::function<bool(const State &)> &visit,
                  QString *tooMany) const
    {
        QList<int> prefixes(m_disk.nodes.size(), 0);
        QList<Node> open; // folders with entry changes not confirmed
        for (Node n = 0; n < m_disk.nodes.size(); ++n) {
            if (m_disk.nodes[n].folder && !m_disk.nodes[n].entries.pending.isEmpty())
                open.append(n);
        }
        // Counts through the prefixes like an odometer: the first open folder steps fastest, and
        // one that passes its pending count goes back to 0 and carries to the next. With 1 and 2
        // pending changes that makes 2 * 3 = 6 rounds; without open folders, one.
        for (;;) {
            if (!visitFiles(prefixes, maxAtOnce, visit, tooMany))
                return false;
            int i = 0;
            for (; i < open.size(); ++i) {
                if (++prefixes[open[i]] <= m_disk.nodes[open[i]].entries.pending.size())
                    break;
                prefixes[open[i]] = 0;
            }
            if (i == open.size())
                return true;
        }
    }

    State random(QRandomGenerator &random) const
    {
        QList<int> prefixes(m_disk.nodes.size(), 0);
        for (Node n = 0; n < m_disk.nodes.size(); ++n) {
            if (m_disk.nodes[n].folder)
                prefixes[n] = random.bounded(int(m_disk.nodes[n].entries.pending.size()) + 1);
        }
        // The names come before the contents, because the prefixes decide which files have a name
        // at all. This call also fills m_named, which is read below.
        State state = named(prefixes);
        QMap<Node, StateFile> chosen; // a file under two names is one file
        for (auto it = state.files.begin(); it != state.files.end(); ++it) {
            const Node node = m_named.value(it.key());
            if (chosen.contains(node)) {
                *it = chosen[node];
                continue;
            }
            const FileChoices choices = choicesOf(m_disk, node);
            const int length = random.bounded(int(choices.lengths.size()));
            QList<bool> kept(choices.blocks.size());
            for (bool &k : kept)
                k = random.bounded(2) == 1;
            *it = fileAs(
                m_disk, choices, length, [&kept](int i) { return kept[i]; }, random.bounded(2) == 1,
                random.bounded(2) == 1, random.bounded(2) == 1);
            chosen.insert(node, *it);
        }
        return state;
    }

private:
    // The state's names and folders, its files not yet filled in.
    State named(const QList<int> &prefixes) const
    {
        m_named.clear();
        State state;
        walk(m_disk, prefixes, History::root(), QByteArray(), &m_named, &state.folders);
        for (auto it = m_named.cbegin(); it != m_named.cend(); ++it)
            state.files.insert(it.key(), StateFile());
        state.reported = m_disk.reported;
        state.calls = m_calls;
        return state;
    }

    bool visitFiles(const QList<int> &prefixes, qint64 maxAtOnce,
                    const std::function<bool(const State &)> &visit, QString *tooMany) const
    {
        State state = named(prefixes);
        // A file under two names is one file: one choice for both.
        QList<FileChoices> files;
        QMap<Node, QList<QByteArray>> namesOf;
        for (auto it = m_named.cbegin(); it != m_named.cend(); ++it) {
            if (!namesOf.contains(it.value()))
                files.append(choicesOf(m_disk, it.value()));
            namesOf[it.value()].append(it.key());
        }
        qint64 total = 1;
        for (const FileChoices &f : files) {
            const qint64 count = f.count();
            // A count of -1 has to be caught before the product, which it would turn negative and
            // so below the limit. The product starts anew for each combination of prefixes.
            if (count < 0 || (total *= count) > maxAtOnce) {
                *tooMany = QStringLiteral("after %1 calls more than %2 states: sample them")
                               .arg(m_calls)
                               .arg(maxAtOnce);
                return false;
            }
        }
        // index is read as a number with mixed radices: each file takes its own count off it as
        // one digit, so the indexes below total meet each combination of choices exactly once.
        for (qint64 index = 0; index < total; ++index) {
            qint64 rest = index;
            for (const FileChoices &f : files) {
                const qint64 count = f.count();
                qint64 pick = rest % count;
                rest /= count;
                // The digit is split into length, blocks and attribute bits. With 2 lengths, 1
                // dirty block and a changed mode, 5 gives 5 % 2 = 1, the second length; the
                // remaining 2 gives block bits 0, the old block; the last 1 gives the new mode.
                const int length = int(pick % f.lengths.size());
                pick /= f.lengths.size();
                const qint64 blocks = pick % (qint64(1) << f.blocks.size());
                pick >>= f.blocks.size();
                // Takes a bit off pick only for an attribute that changed, as count() has a factor
                // of 2 only for those. The three declarators below call it in turn, so owner is
                // the lowest bit.
                const auto bit = [&pick, &f](bool present) {
                    if (!present)
                        return false;
                    const bool set = pick & 1;
                    pick >>= 1;
                    return set;
                };
                const bool owner = bit(f.owner), mode = bit(f.mode), extended = bit(f.extended);
                const StateFile file = fileAs(
                    m_disk, f, length, [blocks](int i) { return (blocks >> i) & 1; }, owner, mode,
                    extended);
                for (const QByteArray &name : namesOf[f.node])
                    state.files[name] = file;
            }
            if (!visit(state))
                return false;
        }
        return true;
    }

    const Disk &m_disk;
    int m_calls;
    mutable QMap<QByteArray, Node> m_named;
};

QString describe(const State &state)
{
    QStringList lines;
    for (const QByteArray &folder : state.folders)
        lines << QString::fromUtf8(folder.isEmpty() ? QByteArray("./") : folder);
    lines.sort();
    for (auto it = state.files.cbegin(); it != state.files.cend(); ++it)
        lines << QStringLiteral("%1: %2 bytes, %3:%4 %5")
                     .arg(QString::fromUtf8(it.key()))
                     .arg(it->bytes.size())
                     .arg(it->attributes.owner)
                     .arg(it->attributes.group)
                     .arg(it->attributes.mode, 4, 8, QLatin1Char('0'));
    return lines.join(QStringLiteral("; "));
}

QString failureOf(const History &history, const State &state, const QStringList &failures)
{
    // calls() gives one line for each call, so the first state.calls lines are those made before
    // the cut.
    const QStringList calls = history.calls().mid(0, state.calls);
    return QStringLiteral("%1\n  state (%2): %3\n  after the calls:\n    %4")
        .arg(failures.join(QStringLiteral("; ")),
             state.reported ? QStringLiteral("success reported") : QStringLiteral("unreported"),
             describe(state), calls.join(QStringLiteral("\n    ")));
}

} // namespace

History::History()
    : m_before(std::make_unique<Disk>())
    , m_now(std::make_unique<Disk>())
{
    // The first node of each disk is the root folder. m_before stays the image that the calls are
    // replayed over; m_now takes each call as it is recorded and supplies the node numbers.
    m_before->add(true);
    m_now->add(true);
}

History::~History() = default;

Node History::addFolder(Node parent, const QByteArray &name)
{
    // Both disks must have the same nodes here, so the image has to be complete before the first
    // recorded call. After a createFile() on a bare root, the next node added would be 2 in m_now
    // but 1 in m_before, and replayed calls would reach the wrong nodes.
    for (Disk *disk : {m_before.get(), m_now.get()}) {
        disk->add(true);
        disk->nodes[parent].entries.current[name] = Node(disk->nodes.size() - 1);
        disk->confirmAll();
    }
    return Node(m_now->nodes.size() - 1);
}

Node History::addFile(Node folder, const QByteArray &name, const QByteArray &bytes,
                      const Attributes &attributes)
{
    for (Disk *disk : {m_before.get(), m_now.get()}) {
        const Node node = disk->add(false);
        disk->nodes[node].file.current = bytes;
        disk->nodes[node].file.attributes = attributes;
        disk->nodes[folder].entries.current[name] = node;
        disk->confirmAll();
    }
    return Node(m_now->nodes.size() - 1);
}

void History::addName(Node folder, const QByteArray &name, Node file)
{
    for (Disk *disk : {m_before.get(), m_now.get()}) {
        disk->nodes[folder].entries.current[name] = file;
        disk->confirmAll();
    }
}

void History::record(Op op)
{
    m_now->apply(op);
    m_ops.append(std::move(op));
}

Node History::createFile(const Attributes &attributes)
{
    Op op {Op::CreateFile};
    op.attributes = attributes;
    record(op);
    return Node(m_now->nodes.size() - 1);
}

Node History::createFolder(Node parent, const QByteArray &name, const Attributes &attributes)
{
    Op op {Op::CreateFolder};
    op.folder = parent;
    op.name = name;
    op.attributes = attributes;
    record(op);
    return Node(m_now->nodes.size() - 1);
}

void History::write(Node file, qint64 offset, const QByteArray &bytes)
{
    Op op {Op::Write};
    op.node = file;
    op.offset = offset;
    op.bytes = bytes;
    record(op);
}

void History::truncate(Node file, qint64 length)
{
    Op op {Op::Truncate};
    op.node = file;
    op.offset = length;
    record(op);
}

void History::setAttributes(Node file, const Attributes &attributes)
{
    // The set replaces the file's attributes as a whole, so the caller passes the unchanged ones
    // along as well.
    Op op {Op::SetAttributes};
    op.node = file;
    op.attributes = attributes;
    record(op);
}

void History::sync(Node node)
{
    Op op {Op::Sync};
    op.node = node;
    record(op);
}

void History::syncData(Node file)
{
    Op op {Op::SyncData};
    op.node = file;
    record(op);
}

void History::link(Node folder, const QByteArray &name, Node file)
{
    Op op {Op::Link};
    op.folder = folder;
    op.name = name;
    op.node = file;
    record(op);
}

void History::unlink(Node folder, const QByteArray &name)
{
    Op op {Op::Unlink};
    op.folder = folder;
    op.name = name;
    record(op);
}

void History::rename(Node fromFolder, const QByteArray &from, Node toFolder, const QByteArray &to)
{
    Op op {Op::Rename};
    op.folder = fromFolder;
    op.name = from;
    op.toFolder = toFolder;
    op.toName = to;
    record(op);
}

void History::reported()
{
    record(Op {Op::Reported});
}

std::optional<Node> History::entry(Node folder, const QByteArray &name) const
{
    const auto &entries = m_now->nodes[folder].entries.current;
    const auto found = entries.constFind(name);
    if (found == entries.constEnd())
        return std::nullopt;
    return *found;
}

qint64 History::length(Node file) const
{
    return m_now->nodes[file].file.current.size();
}

bool History::isFolder(Node node) const
{
    return m_now->nodes[node].folder;
}

QStringList History::calls() const
{
    // Each kind of call adds exactly one line, even a call without effect; failureOf() counts on
    // this when it cuts the list at a moment.
    QStringList lines;
    const auto at = [](Node folder, const QByteArray &name) {
        return QStringLiteral("#%1/%2").arg(folder).arg(QString::fromUtf8(name));
    };
    for (const Op &op : m_ops) {
        switch (op.kind) {
        case Op::CreateFile:
            lines << QStringLiteral("new file, mode %1").arg(op.attributes.mode, 4, 8);
            break;
        case Op::CreateFolder:
            lines << QStringLiteral("new folder %1").arg(at(op.folder, op.name));
            break;
        case Op::Write:
            lines << QStringLiteral("write #%1 at %2, %3 bytes")
                         .arg(op.node)
                         .arg(op.offset)
                         .arg(op.bytes.size());
            break;
        case Op::Truncate:
            lines << QStringLiteral("length of #%1 to %2").arg(op.node).arg(op.offset);
            break;
        case Op::SetAttributes:
            lines << QStringLiteral("#%1 owner %2:%3 mode %4, %5 extended attributes")
                         .arg(op.node)
                         .arg(op.attributes.owner)
                         .arg(op.attributes.group)
                         .arg(op.attributes.mode, 4, 8)
                         .arg(op.attributes.extended.size());
            break;
        case Op::Sync:
            lines << QStringLiteral("sync #%1").arg(op.node);
            break;
        case Op::SyncData:
            lines << QStringLiteral("data sync #%1").arg(op.node);
            break;
        case Op::Link:
            lines << QStringLiteral("name %1 for #%2").arg(at(op.folder, op.name)).arg(op.node);
            break;
        case Op::Unlink:
            lines << QStringLiteral("remove %1").arg(at(op.folder, op.name));
            break;
        case Op::Rename:
            lines << QStringLiteral("rename %1 to %2")
                         .arg(at(op.folder, op.name), at(op.toFolder, op.toName));
            break;
        case Op::Reported:
            lines << QStringLiteral("success reported");
            break;
        }
    }
    return lines;
}

int History::syncCount() const
{
    return int(std::count_if(m_ops.cbegin(), m_ops.cend(), [](const Op &op) {
        return op.kind == Op::Sync || op.kind == Op::SyncData;
    }));
}

// Drops sync number index, counted from 0 over both kinds, from the calls to replay; later syncs
// move down by one. In write, sync, rename, sync, index 1 drops the last call. m_now needs no
// change, since a sync alters nothing that entry() or length() reads.
void History::forgetSync(int index)
{
    int seen = 0;
    for (qsizetype i = 0; i < m_ops.size(); ++i) {
        if (m_ops[i].kind != Op::Sync && m_ops[i].kind != Op::SyncData)
            continue;
        if (seen++ == index) {
            m_ops.removeAt(i);
            return;
        }
    }
}

Verdict checkAll(const History &history, const StateCheck &check, qint64 maxAtOnce)
{
    Verdict verdict;
    QSet<QByteArray> seen;
    Disk disk = history.before();
    const auto visit = [&](const State &state) {
        if (seen.contains(digestOf(state)))
            return true;
        seen.insert(digestOf(state));
        ++verdict.states;
        const QStringList failures = check(state);
        if (failures.isEmpty())
            return true;
        verdict.failure = failureOf(history, state, failures);
        return false;
    };
    const QList<History::Op> &ops = history.ops();
    // Runs from 0, the image before any call, to ops.size(), so a cut after the last call is
    // checked too.
    for (int calls = 0; calls <= ops.size(); ++calls) {
        if (calls > 0)
            disk.apply(ops[calls - 1]);
        QString tooMany;
        if (!Moment(disk, calls).visitAll(maxAtOnce, visit, &tooMany)) {
            // visitAll gives false for a failed check and for too many states, and only the check
            // has set failure by now. Either way the verdict carries a text, so an unfinished walk
            // does not pass.
            if (verdict.failure.isEmpty())
                verdict.failure = tooMany;
            return verdict;
        }
    }
    return verdict;
}

Verdict checkSample(const History &history, quint32 seed, int count, const StateCheck &check)
{
    Verdict verdict;
    // All draws come from this one generator, so the same history, seed and count give the same
    // sample again.
    QRandomGenerator random(seed);
    const QList<History::Op> &ops = history.ops();
    // Half of the moments anywhere, half from the last write on, where the syncs and the
    // renames are: a large file's writes would take nearly all of them otherwise.
    int lastWrite = 0;
    for (int i = 0; i < ops.size(); ++i) {
        if (ops[i].kind == History::Op::Write)
            lastWrite = i;
    }
    QList<int> moments(count);
    // A moment is the number of calls applied before the cut. With 10 calls and the last write at
    // index 6, odd draws give 6 + (0 to 4), that is 6 to 10, and even draws 0 to 10.
    for (int i = 0; i < count; ++i)
        moments[i] = i % 2 ? lastWrite + random.bounded(int(ops.size()) - lastWrite + 1)
                           : random.bounded(int(ops.size()) + 1);
    // apply() has no way back, so the moments are taken in rising order over a single disk. A
    // moment drawn twice applies nothing more and gets a new random state.
    std::sort(moments.begin(), moments.end());
    Disk disk = history.before();
    int applied = 0;
    for (int moment : moments) {
        while (applied < moment)
            disk.apply(ops[applied++]);
        const State state = Moment(disk, moment).random(random);
        ++verdict.states;
        const QStringList failures = check(state);
        if (!failures.isEmpty()) {
            verdict.failure = failureOf(history, state, failures);
            return verdict;
        }
    }
    return verdict;
}

} // namespace crash
