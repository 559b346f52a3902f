// RFC 3339 date-times, as the update manifest gives its publication time:
//   2024-05-01T12:30:00Z, 2024-05-01t12:30:00.25+05:30
// The date must exist (leap years counted); seconds may read 60 for a leap second.
#pragma once

#include <string_view>

namespace yazvil {

bool isRfc3339DateTime(std::string_view text);

}  // namespace yazvil
