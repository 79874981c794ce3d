/* tolvik_csv_floor FILE: the least a CSV export of a register can cost, as a plain C program
 * in one process: every record with a ticket number, each of its 15 fields decoded from code
 * page 1251 to UTF-8 with separators, the same quoting and formula guard as the export, the
 * same byte-order mark and captions, written to standard output. The benchmark sets the
 * export beside it; a test checks that both write the very same bytes. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kRecordSize = 924, kFieldSize = 51, kMaxText = 50, kColumns = 15 };
enum { kChunkRecords = 4096, kOutSize = 1 << 20 };

/* The characters of the bytes 0x80 to 0xBF; 0x98 has none and is read as U+0098. From 0xC0
 * on the bytes are the Cyrillic letters U+0410 to U+044F in order. */
static const unsigned short kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

/* The grid's captions in the code page. */
static const char *const kCaptions[kColumns] = {
    "\xB9 \xEA\xE2.", "\xD4\xC8\xCE", "\xB9 \xF2\xE5\xEB",
    "\xCC\xEE\xE4\xE5\xEB\xFC \xF2\xE5\xEB\xE5\xF4\xEE\xED\xE0", "IMEI", "\xB9 \xC0\xCA\xC1",
    "\xCD\xE5\xE8\xF1\xEF\xF0\xE0\xE2\xED\xEE\xF1\xF2\xFC", "\xC4\xE0\xF2\xE0 \xEF\xF0\xE8\xE5\xEC\xE0",
    "\xCE\xF0 \xD6\xE5\xED\xE0", "\xC4\xE0\xF2\xE0 \xE2\xEE\xE7\xE2\xF0\xE0\xF2\xE0", "\xC3\xEE\xF2.",
    "\xCA\xEE\xEF\xEB\xE5\xEA\xF2", "\xD1\xE5\xE1\xE5\xF1\xF2\xEE\xE8\xEC", "\xD6\xE5\xED\xE0",
    "\xCA\xE2"};

static char utf8[256][3];
static int utf8Size[256];
static char out[kOutSize];
static size_t used;

static void makeTable(void)
{
    for (int b = 0; b < 256; ++b) {
        const unsigned c = b < 0x80 ? (unsigned)b
            : b < 0xC0              ? kUpperHalf[b - 0x80]
                                    : 0x0410u + (unsigned)(b - 0xC0);
        if (c < 0x80) {
            utf8[b][0] = (char)c;
            utf8Size[b] = 1;
        } else if (c < 0x800) {
            utf8[b][0] = (char)(0xC0 | c >> 6);
            utf8[b][1] = (char)(0x80 | (c & 0x3F));
            utf8Size[b] = 2;
        } else {
            utf8[b][0] = (char)(0xE0 | c >> 12);
            utf8[b][1] = (char)(0x80 | (c >> 6 & 0x3F));
            utf8[b][2] = (char)(0x80 | (c & 0x3F));
            utf8Size[b] = 3;
        }
    }
}

static void flush(void)
{
    for (size_t at = 0; at < used;) {
        const ssize_t written = write(STDOUT_FILENO, out + at, used - at);
        if (written <= 0)
            exit(1);
        at += (size_t)written;
    }
    used = 0;
}

static int plainNumber(const unsigned char *text, int size)
{
    for (int i = 0; i < size; ++i) {
        const unsigned char b = text[i];
        if (!((b >= '0' && b <= '9') || b == ' ' || b == '(' || b == ')' || b == '-'
              || (b == '+' && i == 0)))
            return 0;
    }
    return 1;
}

static int formula(const unsigned char *text, int size)
{
    if (size == 0)
        return 0;
    if (text[0] == '\t' || text[0] == '\r')
        return 1;
    int first = 0;
    while (first < size && text[first] < 0x20)
        ++first;
    if (first == size)
        return 0;
    if (text[first] == '=' || text[first] == '@')
        return 1;
    if (text[first] == '+' || text[first] == '-')
        return !plainNumber(text + first, size - first);
    return 0;
}

static void cell(const unsigned char *text, int size)
{
    int quote = 0;
    for (int i = 0; i < size && !quote; ++i)
        quote = text[i] == ';' || text[i] == '"' || text[i] == '\r' || text[i] == '\n';
    char *o = out + used;
    if (quote)
        *o++ = '"';
    if (formula(text, size))
        *o++ = '\'';
    for (int i = 0; i < size; ++i) {
        if (text[i] == '"')
            *o++ = '"';
        memcpy(o, utf8[text[i]], 3);
        o += utf8Size[text[i]];
    }
    if (quote)
        *o++ = '"';
    used = (size_t)(o - out);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: tolvik_csv_floor FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 2;
    makeTable();
    memcpy(out, "\xEF\xBB\xBF", 3);
    used = 3;
    for (int c = 0; c < kColumns; ++c) {
        if (c > 0)
            out[used++] = ';';
        cell((const unsigned char *)kCaptions[c], (int)strlen(kCaptions[c]));
    }
    out[used++] = '\r';
    out[used++] = '\n';
    static unsigned char chunk[kChunkRecords * kRecordSize];
    size_t filled = 0;
    for (;;) {
        const ssize_t got = read(fd, chunk + filled, sizeof chunk - filled);
        if (got < 0)
            return 2;
        filled += (size_t)got;
        const size_t whole = filled - filled % kRecordSize;
        for (size_t at = 0; at < whole; at += kRecordSize) {
            const unsigned char *record = chunk + at;
            if (record[0] == 0)
                continue;
            if (kOutSize - used < 4096)
                flush();
            for (int c = 0; c < kColumns; ++c) {
                const unsigned char *field = record + c * kFieldSize;
                if (c > 0)
                    out[used++] = ';';
                cell(field + 1, field[0] < kMaxText ? field[0] : kMaxText);
            }
            out[used++] = '\r';
            out[used++] = '\n';
        }
        memmove(chunk, chunk + whole, filled - whole);
        filled -= whole;
        if (got == 0)
            break;
    }
    flush();
    close(fd);
    return 0;
}
