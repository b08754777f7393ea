/*
 * Holds the installed Env unowned; lookups fall back to OsEnv() while it is null.
 */
#include "platform/platform.h"

namespace mvra::platform {
namespace {
Env* g_env = nullptr;
}  // namespace

Env* GetEnv() { return g_env != nullptr ? g_env : OsEnv(); }

void SetEnv(Env* env) { g_env = env; }

}  // namespace mvra::platform
