#pragma once

#include "core/Result.h"

namespace lexivox::jet {

using lexivox::Error;
using lexivox::ErrorKind;
using lexivox::Result;
using lexivox::Status;

} // namespace lexivox::jet
