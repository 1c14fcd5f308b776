#include "jet/JetPages.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace lexivox::jet {

void rc4(const uchar *key, int keyLength, uchar *data, qsizetype length)
{
    std::array<uchar, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<uchar>(i);
    uchar j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uchar>(j + s[i] + key[i % keyLength]);
        std::swap(s[i], s[j]);
    }
    uchar a = 0;
    uchar b = 0;
    for (qsizetype n = 0; n < length; ++n) {
        a = static_cast<uchar>(a + 1);
        b = static_cast<uchar>(b + s[a]);
        std::swap(s[a], s[b]);
        data[n] ^= s[static_cast<uchar>(s[a] + s[b])];
    }
}

void pageKey(quint32 databaseKey, quint32 page, uchar key[4])
{
    putLittle<quint32>(key, databaseKey ^ page);
}

PageReader::PageReader(std::unique_ptr<QFile> file, qint64 fileSize, const JetFormat &format, quint32 databaseKey)
    : m_format(&format), m_file(std::move(file)), m_onFile(true), m_pageCount(fileSize / format.pageSize),
      m_key(databaseKey)
{
}

PageReader::PageReader(QByteArray memory, const JetFormat &format, quint32 databaseKey)
    : m_format(&format), m_memory(std::move(memory)), m_pageCount(m_memory.size() / format.pageSize), m_key(databaseKey)
{
}

PageReader::~PageReader() = default;

void PageReader::detach()
{
    m_file.reset();
}

void PageReader::attach(std::unique_ptr<QFile> file)
{
    m_file = std::move(file);
}

bool PageReader::readAt(qint64 offset, char *into, qint64 size) const
{
    // One positioned read (more only if the system hands back less): the
    // file's position is neither needed nor moved.
    const int fd = m_file->handle();
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, static_cast<size_t>(size), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        offset += got;
        size -= got;
    }
    return true;
}

QByteArray PageReader::page(qint64 page) const
{
    if (page < 0 || page >= m_pageCount)
        return {};
    const qint64 size = m_format->pageSize;
    const qint64 offset = page * size;
    QByteArray bytes;
    if (m_onFile) {
        if (!m_file)
            return {};
        bytes.resize(size);
        if (!readAt(offset, bytes.data(), size))
            return {};
    } else if (m_key == 0 || page == 0) {
        // A view of the shared bytes: nothing is copied.
        return QByteArray::fromRawData(m_memory.constData() + offset, size);
    } else {
        bytes = m_memory.mid(offset, size);
    }
    if (m_key != 0 && page != 0) {
        uchar key[4];
        pageKey(m_key, static_cast<quint32>(page), key);
        rc4(key, 4, reinterpret_cast<uchar *>(bytes.data()), bytes.size());
    }
    return bytes;
}

const char *PageReader::run(qint64 first, qint64 count, RunBuffer &buffer) const
{
    if (first <= 0 || count <= 0 || count > kMaxRunPages || first + count > m_pageCount)
        return nullptr;
    const qint64 size = m_format->pageSize;
    const qint64 bytes = count * size;
    char *into = nullptr;
    if (m_onFile) {
        if (!m_file)
            return nullptr;
        into = buffer.room(bytes);
        if (!readAt(first * size, into, bytes))
            return nullptr;
    } else if (m_key == 0) {
        return m_memory.constData() + first * size;
    } else {
        into = buffer.room(bytes);
        std::memcpy(into, m_memory.constData() + first * size, static_cast<size_t>(bytes));
    }
    if (m_key != 0) {
        for (qint64 i = 0; i < count; ++i) {
            uchar key[4];
            pageKey(m_key, static_cast<quint32>(first + i), key);
            rc4(key, 4, reinterpret_cast<uchar *>(into + i * size), size);
        }
    }
    return into;
}

namespace {

constexpr int kMaxRowSlots = 1000; // no page of 4 KB holds more rows

} // namespace

Result<int> rowSlotCount(QByteArrayView page, const JetFormat &format)
{
    const int count = u16(page, format.rowCountOffset);
    if (count > kMaxRowSlots || format.rowCountOffset + 2 + 2 * count > page.size())
        return structureError(
            QCoreApplication::translate("lexivox::jet", "a data page claims %1 row slots").arg(count));
    return count;
}

Result<RowSlot> rowSlot(QByteArrayView page, const JetFormat &format, int slot)
{
    const int slotsEnd = format.rowCountOffset + 2 + 2 * u16(page, format.rowCountOffset);
    const quint16 value = u16(page, format.rowCountOffset + 2 + 2 * slot);
    RowSlot result;
    // The flags come first: a deleted slot's offset means nothing.
    if (value & kSlotDeleted) {
        result.state = RowSlot::State::Deleted;
        return result;
    }
    result.state = (value & kSlotOverflow) ? RowSlot::State::Overflow : RowSlot::State::Row;
    const int pageSize = static_cast<int>(page.size());
    const int start = value & kSlotOffsetMask;
    const int end = slot == 0 ? pageSize : (u16(page, format.rowCountOffset + 2 * slot) & kSlotOffsetMask);
    if (start < slotsEnd || end > pageSize || start >= end)
        return structureError(
            QCoreApplication::translate("lexivox::jet", "row slot %1 of a data page points outside its page")
                .arg(slot));
    result.start = start;
    result.length = end - start;
    return result;
}

Result<QByteArray> rowAt(const PageReader &pages, quint32 pageRow)
{
    const qint64 pageNumber = pageRow >> 8;
    const int row = static_cast<int>(pageRow & 0xFF);
    if (pageNumber == 0)
        return structureError(QCoreApplication::translate("lexivox::jet", "a row pointer points at the header page"));
    const QByteArray page = pages.page(pageNumber);
    if (page.isNull())
        return structureError(
            QCoreApplication::translate("lexivox::jet",
                                        "a row pointer points at page %1, beyond the end of the file: the file is cut "
                                        "short")
                .arg(pageNumber));
    if (static_cast<uchar>(page[0]) != kPageData)
        return structureError(
            QCoreApplication::translate("lexivox::jet", "a row pointer points at page %1, which is not a data page")
                .arg(pageNumber));
    const auto count = rowSlotCount(page, pages.format());
    if (!count)
        return count.error();
    if (row >= count.value())
        return structureError(
            QCoreApplication::translate("lexivox::jet", "a row pointer points at row %1 of page %2, which has %3 rows")
                .arg(row)
                .arg(pageNumber)
                .arg(count.value()));
    // Long-value and map rows are read whatever their slot's flags say.
    const int slotsEnd = pages.format().rowCountOffset + 2 + 2 * count.value();
    const int at = pages.format().rowCountOffset + 2 + 2 * row;
    const int start = u16(page, at) & kSlotOffsetMask;
    const int end = row == 0 ? static_cast<int>(page.size()) : (u16(page, at - 2) & kSlotOffsetMask);
    if (start < slotsEnd || end > page.size() || start > end)
        return structureError(QCoreApplication::translate("lexivox::jet", "row %1 of page %2 lies outside its page")
                                  .arg(row)
                                  .arg(pageNumber));
    return page.mid(start, end - start);
}

} // namespace lexivox::jet
