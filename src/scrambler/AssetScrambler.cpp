#include "AssetScrambler.h"
