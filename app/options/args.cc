#include "app/options/args.h"

#include <cerrno>
#include <cstdlib>

#include "app/render/text.h"

namespace mvra::app {

bool ParsedArgs::HasFlag(const std::string& name) const {
  for (const std::string& f : flags) {
    if (f == name) return true;
  }
  return false;
}

std::string ParsedArgs::Get(const std::string& name, const std::string& fallback) const {
  const auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

bool ParseArgs(std::span<const std::string> args, std::span<const char* const> known,
               ParsedArgs* parsed, std::string* error, std::span<const char* const> flags) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
      parsed->positional.push_back(DiskPath(a));
      continue;
    }
    std::string name = a;
    std::string value;
    bool has_value = false;
    if (const std::size_t eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      has_value = true;
    }
    bool is_flag = false;
    for (const char* f : flags) is_flag = is_flag || name == f;
    if (is_flag) {
      if (has_value) {
        *error = "flag " + name + " takes no value";
        return false;
      }
      parsed->flags.push_back(name);
      continue;
    }
    bool ok = false;
    for (const char* k : known) ok = ok || name == k;
    if (!ok) {
      *error = "unknown option " + name;
      return false;
    }
    if (!has_value) {
      if (i + 1 >= args.size()) {
        *error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (name == "--ini") value = DiskPath(value);
    parsed->options[name] = value;
    parsed->sequence.emplace_back(name, value);
  }
  return true;
}

bool ParseNumber(const std::string& text, long long lo, long long hi, long long* value) {
  if (text.empty() || text.size() > 18) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || v < lo || v > hi) return false;
  *value = v;
  return true;
}

}  // namespace mvra::app
