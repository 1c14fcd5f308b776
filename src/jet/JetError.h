#pragma once

#include "core/Result.h"

namespace lexivox::jet {

// A structure of the file that breaks the format: the file (or the table) is damaged.
inline Error structureError(const QString &what)
{
    return Error{ErrorKind::NotJetFile, what};
}

} // namespace lexivox::jet
