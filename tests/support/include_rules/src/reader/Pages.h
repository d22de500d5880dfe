#pragma once
// The reader and the shelf never include each other.
#include "library/Shelf.h"
