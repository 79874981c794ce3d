// The file calls in use and the pieces writes are handed over in: a long write goes as
// several calls in order, a short or failed piece ends it as a system's short write would.
#include "TestMain.h"

#include "platform/FileCallsPosix.h"

#include <QList>
#include <QTest>

#include <cerrno>

namespace {

// Takes each piece it is handed, up to `room` bytes in all, and fails once full.
class PieceTaker : public platform::FileCalls
{
public:
    explicit PieceTaker(qsizetype room)
        : m_room(room)
    {
    }
    ssize_t write(int, const void *data, size_t size) override
    {
        if (m_room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const qsizetype took = qMin(qsizetype(size), m_room);
        m_room -= took;
        pieces << QByteArray(static_cast<const char *>(data), took);
        return took;
    }
    QList<QByteArray> pieces;

private:
    qsizetype m_room;
};

} // namespace

class FileCalls : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        platform::installFileCalls(nullptr);
        platform::setWritePiece(0);
    }

    void pieces_data()
    {
        QTest::addColumn<qint64>("piece");
        QTest::addColumn<qsizetype>("room");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QList<qsizetype>>("handed");
        QTest::addColumn<qsizetype>("written");

        QTest::newRow("whole, no piece size") << qint64(0) << qsizetype(1 << 20) << qsizetype(2500)
                                              << QList<qsizetype> {2500} << qsizetype(2500);
        QTest::newRow("records and the rest")
            << qint64(924) << qsizetype(1 << 20) << qsizetype(2500)
            << QList<qsizetype> {924, 924, 652} << qsizetype(2500);
        QTest::newRow("exactly one piece") << qint64(924) << qsizetype(1 << 20) << qsizetype(924)
                                           << QList<qsizetype> {924} << qsizetype(924);
        // The device fills in the second piece: a short write of what it took.
        QTest::newRow("full in a piece") << qint64(924) << qsizetype(1000) << qsizetype(2500)
                                         << QList<qsizetype> {924, 76} << qsizetype(1000);
        // Full after whole pieces: the next piece fails, the write is short, not failed.
        QTest::newRow("full between pieces") << qint64(924) << qsizetype(924) << qsizetype(2500)
                                             << QList<qsizetype> {924} << qsizetype(924);
        QTest::newRow("full at once") << qint64(924) << qsizetype(0) << qsizetype(2500)
                                      << QList<qsizetype> {} << qsizetype(-1);
    }

    void pieces()
    {
        QFETCH(qint64, piece);
        QFETCH(qsizetype, room);
        QFETCH(qsizetype, size);
        QFETCH(QList<qsizetype>, handed);
        QFETCH(qsizetype, written);

        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char('a' + i % 26);
        PieceTaker taker(room);
        platform::installFileCalls(&taker);
        platform::setWritePiece(piece);
        QCOMPARE(qsizetype(platform::files::write(7, bytes.constData(), size_t(size))), written);

        QList<qsizetype> sizes;
        QByteArray joined;
        for (const QByteArray &p : taker.pieces) {
            sizes << p.size();
            joined += p;
        }
        QCOMPARE(sizes, handed);
        QCOMPARE(joined, bytes.left(qMax<qsizetype>(written, 0))); // in order, nothing twice
    }

    // With no calls installed, the system's own are used.
    void systemCalls()
    {
        platform::installFileCalls(nullptr);
        QCOMPARE(&platform::fileCalls(), &platform::FileCalls::system());
        PieceTaker taker(10);
        platform::installFileCalls(&taker);
        QCOMPARE(&platform::fileCalls(), static_cast<platform::FileCalls *>(&taker));
    }
};

TOLVIK_TEST_CLASS(FileCalls)
#include "test_FileCalls.moc"
