// Open and Save of the whole register, each beside the plain file work it cannot beat.
#include "BenchRegisters.h"
#include "Comparisons.h"
#include "platform/Cp1251.h"
#include "register/RegisterFile.h"
#include "register/TicketContents.h"
#include "register/TicketRecord.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using bench::BenchRegisters;
using bench::timeOf;
using namespace tickets;

// Times opening and saving the whole register, and beside each the file work taken as its floor.
// Open is set against reading the file in chunks, with and without decoding the fields into
// strings; Save is set against writing the same bytes and syncing them. The open benchmarks read
// the full register and leave it unchanged, while both save benchmarks write to the scratch
// folder. Every benchmark checks its result and skips with an error on failure, so a broken run
// does not pass for a fast one.
constexpr int kFieldCount = kContactsField + 1;
// The floors read in chunks of whole records, about a megabyte each, into one buffer: the
// cheapest way to have every byte of the file in memory once.
constexpr qint64 kChunkBytes = qint64(1134) * kRecordSize;

using DecodedRecords = std::vector<std::array<QString, kFieldCount>>;

// Reads the file chunk by chunk, handing each chunk of whole records to consume.
template<typename Consume> bool readInChunks(const QString &fileName, Consume consume)
{
    QFile file(fileName);
    // Unbuffered, so that QFile does not copy the data through a buffer of its own.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // Allocated on the first call and reused, which keeps the allocation out of later iterations.
    // Each chunk overwrites the last, so consume must not keep the pointer, and two calls must not
    // overlap.
    static QByteArray buffer(kChunkBytes, Qt::Uninitialized);
    for (;;) {
        qint64 filled = 0;
        // A read may return fewer bytes than asked for, so it is repeated until the chunk is full
        // or the file ends.
        while (filled < kChunkBytes) {
            const qint64 got = file.read(buffer.data() + filled, kChunkBytes - filled);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            filled += got;
        }
        // A full chunk is a whole number of records, so no record is split between two chunks. The
        // remainder matters at the end of the file: two and a half records are handed on as two.
        consume(buffer.constData(), filled - filled % kRecordSize);
        // A chunk that could not be filled means the end of the file. If the file ends exactly on
        // a chunk boundary, one more pass calls consume with size 0.
        if (filled < kChunkBytes)
            return true;
    }
}

// Appends one entry per record. The size must be a multiple of kRecordSize, or the last step would
// read beyond the bytes given.
void decodeRecords(const char *bytes, qint64 size, DecodedRecords &records)
{
    for (const char *record = bytes; record < bytes + size; record += kRecordSize) {
        auto &fields = records.emplace_back();
        for (int f = 0; f < kFieldCount; ++f) {
            const char *field = record + f * kFieldSize;
            // The first byte of a field is its text length and the text follows it: a length of 5
            // takes bytes 1 to 5. Without the unsigned cast, lengths above 127 could turn negative
            // where char is signed. The cap keeps a larger length from reaching past the longest
            // text allowed.
            const int length = qMin(int(static_cast<unsigned char>(field[0])), kMaxFieldText);
            fields[f] = platform::fromCp1251(QByteArrayView(field + 1, length));
        }
    }
}

void Open(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    for (auto _ : state) {
        // Creating the empty contents is not part of opening, so the clock is stopped for it.
        state.PauseTiming();
        auto reg = std::make_unique<TicketContents>();
        state.ResumeTiming();
        const auto result = RegisterFile(registers.fullFile()).open(reg->table, reg->vars);
        state.PauseTiming();
        if (result != RegisterFile::OpenResult::Opened
            || reg->vars.RecordCount != registers.ticketCount()) {
            state.SkipWithError("the register did not read back whole");
            break;
        }
        // Freed while the clock is still stopped, so that destroying the contents is not timed.
        reg.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

void OpenFloorPlainRead(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    for (auto _ : state) {
        qint64 total = 0;
        const bool read
            = readInChunks(registers.fullFile(), [&total](const char *bytes, qint64 size) {
                  // Makes the buffer's address count as used, since nothing here looks at the
                  // bytes themselves.
                  benchmark::DoNotOptimize(bytes);
                  total += size;
              });
        // The total also reveals a file that does not end on a whole record, because the remainder
        // is not handed on.
        if (!read || total != registers.fileSize()) {
            state.SkipWithError("the register could not be read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

void OpenFloorReadAndDecode(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    for (auto _ : state) {
        state.PauseTiming();
        auto records = std::make_unique<DecodedRecords>();
        state.ResumeTiming();
        // Reserving is timed as part of the floor's work. It gives room for all the records at
        // once, so the vector need not grow and move its strings while decoding.
        records->reserve(std::size_t(registers.fileSize() / kRecordSize));
        const bool read
            = readInChunks(registers.fullFile(), [&records](const char *bytes, qint64 size) {
                  decodeRecords(bytes, size, *records);
              });
        state.PauseTiming();
        if (!read || qsizetype(records->size()) != registers.ticketCount()) {
            state.SkipWithError("the register could not be read");
            break;
        }
        records.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

void Save(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    TicketContents reg;
    // Loaded once before the loop, so the iterations time saving alone.
    if (RegisterFile(registers.fullFile()).open(reg.table, reg.vars)
        != RegisterFile::OpenResult::Opened) {
        state.SkipWithError("the register could not be read");
        return;
    }
    // Saved under the scratch folder because the full register must stay intact for the other
    // benchmarks.
    const QString fileName = registers.scratchFolder() + QStringLiteral("/base.dat");
    for (auto _ : state) {
        if (!RegisterFile(fileName).save(reg.table, reg.vars)) {
            state.SkipWithError("the register could not be written");
            break;
        }
    }
    // Compares sizes, not contents, and does so after the loop to stay out of the timing.
    if (QFile(fileName).size() != registers.fileSize())
        state.SkipWithError("the register written differs in size from the one read");
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

#ifdef Q_OS_WIN
// The same bytes written over the file and flushed: Windows has no folder to sync.
bool replaceAndSync(const QString &folder, const QByteArray &bytes)
{
    QFile file(folder + QStringLiteral("/floor.dat"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    // _commit() needs the open descriptor, so it comes before close().
    const bool synced = ::_commit(file.handle()) == 0;
    file.close();
    return synced;
}
#else
// What any save that keeps the old register until the new one is whole must do: the bytes
// into a new file with one write, its data synced, the file renamed over the old one, the
// folder synced so that the rename survives a power cut.
bool replaceAndSync(const QString &folder, const QByteArray &bytes)
{
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray newName = folderName + "/floor.dat.new";
    // O_TRUNC clears what an interrupted earlier attempt may have left under this name.
    const int file = ::open(newName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    // A short write counts as a failure, and the sync is then not attempted.
    const bool written = ::write(file, bytes.constData(), std::size_t(bytes.size())) == bytes.size()
        && ::fdatasync(file) == 0;
    // close() stands first in the condition so that the descriptor is released even when the write
    // failed.
    if (::close(file) != 0 || !written)
        return false;
    // The rename comes after the data is synced: the other way round, a power cut could leave the
    // final name on a file whose bytes never reached the disk.
    if (::rename(newName.constData(), (folderName + "/floor.dat").constData()) != 0)
        return false;
    const int dir = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool synced = ::fsync(dir) == 0;
    // Here too close() is called first, so a failed sync does not leak the descriptor.
    return ::close(dir) == 0 && synced;
}
#endif

void SaveFloorReplaceAndSync(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    QFile source(registers.fullFile());
    if (!source.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the register could not be read");
        return;
    }
    // Held in memory so that the loop times no reading.
    const QByteArray bytes = source.readAll();
    // A register of the same size to be replaced, as the program's save replaces one.
    if (!replaceAndSync(registers.scratchFolder(), bytes)) {
        state.SkipWithError("the file could not be written");
        return;
    }
    for (auto _ : state) {
        if (!replaceAndSync(registers.scratchFolder(), bytes)) {
            state.SkipWithError("the file could not be written");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

// Real time, because much of this work is waiting for the disk, which CPU time would leave out.
BENCHMARK(Open)->Name("Open")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenFloorPlainRead)
    ->Name("Open/floor:plain_read")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(OpenFloorReadAndDecode)
    ->Name("Open/floor:read_and_decode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Save)->Name("Save")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveFloorReplaceAndSync)
    ->Name("Save/floor:replace_and_sync")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Open may take up to five times the plain read: 100 ms where the read takes 20 ms. The second
// Open entry has no target and is there for information. Save may take a tenth longer than its
// floor.
const bench::AddComparisons registerFileComparisons({
    {"Open", timeOf("Open"), timeOf("Open/floor:plain_read", "plain read"), bench::Unit::Seconds,
     bench::Target::TimesFloor, 5.0},
    {"Open", timeOf("Open"), timeOf("Open/floor:read_and_decode", "read+decode")},
    {"Save", timeOf("Save"), timeOf("Save/floor:replace_and_sync", "write+sync+rename"),
     bench::Unit::Seconds, bench::Target::TimesFloor, 1.1},
});

} // namespace
