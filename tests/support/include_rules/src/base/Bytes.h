#pragma once
// A data service that reaches up into the platform: forbidden.
#include "platform/Screen.h"
