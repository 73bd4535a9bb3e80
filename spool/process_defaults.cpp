#include "process_defaults.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

SystemDefaults readSystemDefaults() {
  SystemDefaults d;
  for (int r = 0; r < RLIM_NLIMITS; ++r) {
    rlimit v{};
    if (::prlimit(1, static_cast<__rlimit_resource>(r), nullptr, &v) == 0) d.limits.push_back({r, v});
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(1, sizeof set, &set) == 0) d.cpus = set;
  return d;
}

namespace {

// No limit is the largest value, so the lower of two limits is their minimum.
static_assert(RLIM_INFINITY == std::numeric_limits<rlim_t>::max());

/// Sets the limit to `target`. Raising a hard limit needs CAP_SYS_RESOURCE,
/// which root lacks in some containers; then the soft limit goes as far up
/// as the hard one allows, so at least a lowered soft limit is undone.
void setLimit(int resource, const rlimit& target) {
  auto r = static_cast<__rlimit_resource>(resource);
  if (::setrlimit(r, &target) == 0) return;
  rlimit now{};
  if (::getrlimit(r, &now) != 0) return;
  rlimit within{std::min(target.rlim_cur, now.rlim_max), std::min(target.rlim_max, now.rlim_max)};
  ::setrlimit(r, &within);
}

}  // namespace

void resetRunLimits(const SystemDefaults& d) {
  for (const auto& l : d.limits)
    if (l.resource == RLIMIT_CPU || l.resource == RLIMIT_FSIZE) setLimit(l.resource, l.value);
}

void applyJobDefaults(const SystemDefaults& d) {
  for (const auto& l : d.limits) setLimit(l.resource, l.value);
  ::setpriority(PRIO_PROCESS, 0, 0);
  sched_param normal{};
  ::sched_setscheduler(0, SCHED_OTHER, &normal);
  ::syscall(SYS_ioprio_set, 1 /* one process */, 0, 0 /* no class: follows the nice value */);
  if (d.cpus) ::sched_setaffinity(0, sizeof *d.cpus, &*d.cpus);
}
