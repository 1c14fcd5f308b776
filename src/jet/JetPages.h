#pragma once

// The pages of a Jet 3 / Jet 4 file, from the file itself or from memory, each
// checked against the file's size and decrypted when the file is encrypted.

#include "jet/JetError.h"
#include "jet/JetFormat.h"

#include <QByteArray>
#include <QString>
#include <QByteArrayView>

#include <memory>

class QFile;

namespace lexivox::jet {

// RC4, standard key schedule; applying it twice restores the bytes.
void rc4(const uchar *key, int keyLength, uchar *data, qsizetype length);

// A page number's RC4 key in a file whose header holds `databaseKey`: the key
// XOR the page number, as four little-endian bytes.
void pageKey(quint32 databaseKey, quint32 page, uchar key[4]);

// Room for one run of pages, left as it is between runs (never cleared).
class RunBuffer
{
public:
    char *room(qint64 size)
    {
        if (size > m_size) {
            m_bytes.reset(new char[static_cast<size_t>(size)]);
            m_size = size;
        }
        return m_bytes.get();
    }

private:
    std::unique_ptr<char[]> m_bytes;
    qint64 m_size = 0;
};

class PageReader
{
public:
    // Over a file opened for reading (kept open by the reader) or a whole file
    // in memory (shared, never copied unless it must be decrypted).
    PageReader(std::unique_ptr<QFile> file, qint64 fileSize, const JetFormat &format, quint32 databaseKey);
    PageReader(QByteArray memory, const JetFormat &format, quint32 databaseKey);
    ~PageReader();
    PageReader(const PageReader &) = delete;
    PageReader &operator=(const PageReader &) = delete;

    const JetFormat &format() const { return *m_format; }
    qint64 pageCount() const { return m_pageCount; }
    bool encrypted() const { return m_key != 0; }

    // Page `page` in its clear form, or a null QByteArray when the page lies
    // beyond the end of the file or cannot be read. Page 0 is returned as
    // stored (its header is decoded by decodeJetHeader).
    QByteArray page(qint64 page) const;

    // The most pages run() reads at once: its buffer stays this size at most.
    static constexpr qint64 kMaxRunPages = 64;
    // Pages first .. first + count - 1 (count at most kMaxRunPages, page 0
    // not among them), in their clear form one after another: read from the
    // file with one read into `buffer`, or seen in the memory they are in.
    // nullptr when one of them lies beyond the end or they cannot be read.
    const char *run(qint64 first, qint64 count, RunBuffer &buffer) const;

    // A reader over a file: detach() lets go of the file (nothing can be read
    // until attach()), attach() gives it the same file, unchanged, again.
    void detach();
    void attach(std::unique_ptr<QFile> file);

private:
    bool readAt(qint64 offset, char *into, qint64 size) const;

    const JetFormat *m_format;
    std::unique_ptr<QFile> m_file;
    bool m_onFile = false; // read from a file (m_file), not from m_memory
    QByteArray m_memory;
    qint64 m_pageCount = 0;
    quint32 m_key = 0;
};

// A data page's rows. Nothing of the file is followed before it is checked:
// a slot outside its page or a pointer beyond the end of the file is an error
// (ErrorKind::NotJetFile, with a message that says what is wrong).

// One row slot of a data page. A deleted slot is reported as deleted whatever
// its offset (Access leaves the page size there once the row's space is
// reclaimed); a row's length runs to the start of the row of the slot before.
struct RowSlot
{
    enum class State
    {
        Row,
        Deleted,
        Overflow, // the row holds where the row really is: its row byte, then a 3-byte page
    };
    State state = State::Row;
    int start = 0;
    int length = 0;
};

// The number of row slots of a data page, checked to fit in the page.
Result<int> rowSlotCount(QByteArrayView page, const JetFormat &format);
Result<RowSlot> rowSlot(QByteArrayView page, const JetFormat &format, int slot);

// The bytes of the row `pageRow` (page << 8 | row) points at, whatever the
// flags of its slot; the page must be a data page.
Result<QByteArray> rowAt(const PageReader &pages, quint32 pageRow);

} // namespace lexivox::jet
