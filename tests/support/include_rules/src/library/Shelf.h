#pragma once
#include <nlohmann/json.hpp>  // only base/ and platform/ may
