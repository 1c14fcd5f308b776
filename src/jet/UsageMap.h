#pragma once

// The usage maps of a Jet file: which pages a table owns.

#include "jet/JetError.h"
#include "jet/JetPages.h"

#include <QByteArrayView>

#include <vector>

namespace lexivox::jet {

// The pages a usage map lists, in order. Type 0: a start page and a bitmap
// inline; type 1: bitmap pages (type 5), each covering (page size - 4) * 8
// pages from its place in the list. Every listed page must exist.
Result<std::vector<qint64>> usageMapPages(QByteArrayView map, const PageReader &pages);

} // namespace lexivox::jet
