/*
 * Counts allocation attempts and decides which ones are refused, from counters that
 * FailAllocations sets.
 */
#include "base/memory.h"

namespace mvra {
namespace {
int g_delay = 0;
int g_repeat = 0;
bool g_active = false;
int g_count = 0;
}  // namespace

namespace memory_internal {
bool AllocationAllowed() {
  ++g_count;
  if (!g_active) return true;
  // With delay 2 and repeat 1, calls one and two pass, the third fails and later ones pass.
  if (g_delay > 0) {
    --g_delay;
    return true;
  }
  if (g_repeat < 0) return false;
  if (g_repeat > 0) {
    --g_repeat;
    return false;
  }
  return true;
}
}  // namespace memory_internal

void FailAllocations(int delay, int repeat) {
  g_delay = delay;
  g_repeat = repeat;
  g_active = !(delay == 0 && repeat == 0);
  g_count = 0;
}

int AllocationCount() { return g_count; }

}  // namespace mvra
