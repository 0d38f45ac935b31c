#!/usr/bin/env bash
# CPU probe: the share of one core a running process used over a span,
# from its own user and system time in /proc (all its threads together).
#
#   tools/cpu_probe.sh PID [SECONDS]     (SECONDS defaults to 20)
#
# Prints "PID cpu X.XX % of a core over S s". Exit status 1 when the
# process is gone before the span ends.
set -euo pipefail
pid=${1:?usage: cpu_probe.sh PID [SECONDS]}
span=${2:-20}
ticks_per_s=$(getconf CLK_TCK)

# cpu_ticks: user + system time of the process so far, in clock ticks. The
# command name (field 2) may hold spaces: fields are counted after its ')'.
cpu_ticks() {
  local stat rest
  stat=$(cat "/proc/$pid/stat") || return 1
  rest=${stat##*) }
  # shellcheck disable=SC2086
  set -- $rest
  # After the name: state is field 3, utime field 14, stime field 15.
  echo $((${12} + ${13}))
}

now_ns() { date +%s%N; }

t0=$(now_ns)
c0=$(cpu_ticks) || { echo "no process $pid" >&2; exit 1; }
sleep "$span"
c1=$(cpu_ticks) || { echo "process $pid ended during the span" >&2; exit 1; }
t1=$(now_ns)
awk -v c="$((c1 - c0))" -v hz="$ticks_per_s" -v ns="$((t1 - t0))" -v pid="$pid" \
  'BEGIN { s = ns / 1e9; printf "%s cpu %.2f %% of a core over %.1f s\n", pid, 100 * c / hz / s, s }'
