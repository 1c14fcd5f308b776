#include "PlainScan.h"

// glib first: mdbtools.h includes it inside extern "C", where its C++ parts fail.
#include <glib.h>

#include <mdbtools.h>

#include <memory>
#include <vector>

namespace lexivox::bench {

std::optional<ScanResult> plainScan(const QString &path, const QString &table, QString *error)
{
    const QByteArray file = path.toLocal8Bit();
    const std::unique_ptr<MdbHandle, void (*)(MdbHandle *)> mdb(mdb_open(file.constData(), MDB_NOFLAGS), mdb_close);
    if (!mdb) {
        *error = QStringLiteral("libmdb cannot open %1").arg(path);
        return std::nullopt;
    }
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        *error = QStringLiteral("libmdb cannot read the catalog of %1").arg(path);
        return std::nullopt;
    }
    QByteArray name = table.toUtf8();
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> definition(
        mdb_read_table_by_name(mdb.get(), name.data(), MDB_TABLE), mdb_free_tabledef);
    if (!definition) {
        *error = QStringLiteral("there is no table %1 in %2").arg(table, path);
        return std::nullopt;
    }
    mdb_read_columns(definition.get());
    mdb_rewind_table(definition.get());

    // libmdb numbers bound columns from 1 and fills each buffer up to the bind size.
    const auto columns = static_cast<int>(definition->num_cols);
    std::vector<std::vector<char>> buffers(static_cast<std::size_t>(columns), std::vector<char>(MDB_BIND_SIZE));
    std::vector<int> lengths(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i)
        mdb_bind_column(definition.get(), i + 1, buffers[static_cast<std::size_t>(i)].data(),
                        &lengths[static_cast<std::size_t>(i)]);

    ScanResult result;
    while (mdb_fetch_row(definition.get())) {
        ++result.rows;
        for (const int length : lengths)
            result.textBytes += length;
    }
    return result;
}

} // namespace lexivox::bench
