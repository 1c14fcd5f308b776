#include "jet/UsageMap.h"

#include <QCoreApplication>

#include <bit>

namespace lexivox::jet {

Result<std::vector<qint64>> usageMapPages(QByteArrayView map, const PageReader &pages)
{
    std::vector<qint64> listed;
    const qint64 pageCount = pages.pageCount();
    auto beyond = [pageCount](qint64 page) {
        return structureError(
            QCoreApplication::translate("lexivox::jet",
                                        "a page list names page %1, beyond the end of the file (%2 pages): the "
                                        "file is cut short")
                .arg(page)
                .arg(pageCount));
    };
    if (map.isEmpty())
        return structureError(QCoreApplication::translate("lexivox::jet", "a page list is empty"));
    const uchar *p = bytesOf(map);
    if (p[0] == kMapInline) {
        if (map.size() < 5)
            return structureError(QCoreApplication::translate("lexivox::jet", "a page list is cut short"));
        const qint64 first = u32(map, 1);
        for (qsizetype byte = 0; byte < map.size() - 5; ++byte) {
            for (uint bits = p[5 + byte]; bits != 0; bits &= bits - 1) {
                const qint64 page = first + byte * 8 + std::countr_zero(bits);
                if (page >= pageCount)
                    return beyond(page);
                listed.push_back(page);
            }
        }
        return listed;
    }
    if (p[0] != kMapReference)
        return structureError(
            QCoreApplication::translate("lexivox::jet", "a page list is of unknown type %1").arg(p[0]));
    const qint64 bitsPerPage = qint64(pages.format().pageSize - 4) * 8;
    for (qsizetype index = 0; index < (map.size() - 1) / 4; ++index) {
        const quint32 bitmapPage = u32(map, 1 + 4 * index);
        if (bitmapPage == 0)
            continue;
        const QByteArray bitmap = pages.page(bitmapPage);
        if (bitmap.isNull())
            return structureError(QCoreApplication::translate(
                                      "lexivox::jet", "a page list names bitmap page %1, beyond the end of the file")
                                      .arg(bitmapPage));
        if (static_cast<uchar>(bitmap[0]) != kPageUsageBitmap)
            return structureError(
                QCoreApplication::translate("lexivox::jet", "page %1 of a page list is not a bitmap page")
                    .arg(bitmapPage));
        const uchar *bitmapBytes = bytesOf(bitmap) + 4;
        for (qint64 byte = 0; byte < bitsPerPage / 8; ++byte) {
            for (uint bits = bitmapBytes[byte]; bits != 0; bits &= bits - 1) {
                const qint64 page = index * bitsPerPage + byte * 8 + std::countr_zero(bits);
                if (page >= pageCount)
                    return beyond(page);
                listed.push_back(page);
            }
        }
    }
    return listed;
}

} // namespace lexivox::jet
