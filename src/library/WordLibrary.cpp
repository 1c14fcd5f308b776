#include "WordLibrary.h"
