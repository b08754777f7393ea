#include "platform/platform.h"

#include <utility>

namespace mvra::platform {
namespace {
Env* g_env = nullptr;

// Each look-up through the Env's own profile functions.
class EachLookUp final : public ProfileReading {
 public:
  EachLookUp(Env* env, std::string file) : env_(env), file_(std::move(file)) {}
  std::size_t String(const char* section, const char* key, const char* fallback,
                     std::span<char> out) override {
    return env_->ProfileString(file_, section, key, fallback, out);
  }
  std::int32_t Int(const char* section, const char* key, std::int32_t fallback) override {
    return env_->ProfileInt(file_, section, key, fallback);
  }

 private:
  Env* const env_;
  const std::string file_;
};

}  // namespace

std::unique_ptr<ProfileReading> Env::ReadProfile(const std::string& file) {
  return std::make_unique<EachLookUp>(this, file);
}

Env* GetEnv() { return g_env != nullptr ? g_env : OsEnv(); }

void SetEnv(Env* env) { g_env = env; }

}  // namespace mvra::platform
