// Reading a request's arguments.
#include "yazvil/arguments.h"

#include <cstdint>
#include <limits>

namespace yazvil {

// The result refers to the string inside `args`, so `args` must outlive it. An empty string is
// accepted.
const std::string& stringArg(const nlohmann::json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || !it->is_string()) {
    throw ArgumentError(std::string("missing text argument ") + name);
  }
  return it->get_ref<const std::string&>();
}

// An explicit null counts as absent and gives `fallback`; a number written as 3.0 is refused,
// being stored as floating point.
int intArg(const nlohmann::json& args, const char* name, int fallback) {
  const auto it = args.find(name);
  if (it == args.end() || it->is_null()) return fallback;
  if (!it->is_number_integer()) throw ArgumentError(std::string("argument ") + name + " is not an integer");
  // Read wide first, so that 3000000000 reaches the range check whole instead of being narrowed.
  const auto value = it->get<std::int64_t>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    throw ArgumentError(std::string("argument ") + name + " is out of range");
  }
  return static_cast<int>(value);
}

}  // namespace yazvil
