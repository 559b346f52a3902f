// Reading a request's arguments. A missing or mistyped argument throws
// ArgumentError, which fails the request with its message.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace yazvil {

struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const std::string& stringArg(const nlohmann::json& args, const char* name);
// `fallback` when the argument is absent or null.
int intArg(const nlohmann::json& args, const char* name, int fallback);

}  // namespace yazvil
