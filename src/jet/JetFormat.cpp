#include "jet/JetFormat.h"

namespace lexivox::jet {

const JetFormat &JetFormat::jet4()
{
    static const JetFormat format;
    return format;
}

const JetFormat &JetFormat::jet3Format()
{
    static const JetFormat format = [] {
        JetFormat f;
        f.jet3 = true;
        f.pageSize = 2048;
        f.rowCountOffset = 8;
        f.tdefTableTypeOffset = 20;
        f.tdefMaxColumnsOffset = 21;
        f.tdefRowsOffset = 12;
        f.tdefVarColumnsOffset = 23;
        f.tdefColumnsOffset = 25;
        f.tdefIndexesOffset = 27;
        f.tdefRealIndexesOffset = 31;
        f.tdefUsageMapOffset = 35;
        f.tdefFreeMapOffset = 39;
        f.tdefColumnsStart = 43;
        f.realIndexEntryBytes = 8;
        f.columnEntryBytes = 18;
        f.columnNumberOffset = 1;
        f.columnVarIndexOffset = 3;
        // Jet 3 has no Numeric type; these bytes hold other things there.
        f.columnPrecisionOffset = 7;
        f.columnScaleOffset = 8;
        f.columnFlagsOffset = 13;
        f.columnFixedOffset = 14;
        f.columnLengthOffset = 16;
        f.nameLengthBytes = 1;
        f.rowCountBytes = 1;
        return f;
    }();
    return format;
}

} // namespace lexivox::jet
