#pragma once

// The one way into libmdb. mdbtools.h includes <glib.h> inside extern "C", and
// glib pulls in C++ headers in C++ mode ("template with C linkage"): including
// glib first lets its include guard keep it out of that block.
#include <glib.h>

#include <mdbtools.h>
