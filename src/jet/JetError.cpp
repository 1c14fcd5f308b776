#include "JetError.h"
