#!/usr/bin/env bash
# Measures a live run's cost on a private Xvfb at 1920x1080: for each crash
# screen, in a window of its own (full screen) and drawn into the root window
# (as inside a screen saver daemon), the CPU time the process spends over a
# measuring window once the screen is complete, as a share of the wall time,
# and its peak memory (VmHWM). A headless `crashmime render` of one 1920x1080
# frame, measured in the same run, is the memory baseline.
#
#   bench/live_cpu.sh [BUILD_DIR] [SECONDS]     defaults: build, 60
#
# Each measurement has its own Xvfb and they run side by side; the warm-up
# before measuring (20 s) covers the slowest screen's build-up (the SCO dump).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-60}"
warmup="${LIVE_CPU_WARMUP:-20}"
crashmime="$build/bin/crashmime"
[[ -x "$crashmime" ]] || { echo "live_cpu: no $crashmime (build first)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "live_cpu: needs Xvfb (scripts/setup --bench installs it)" >&2; exit 1; }

work="$(mktemp -d)"
cleanup() {
    # Each measurement ends its own processes; these are what an interrupted one left.
    local pidfile
    for pidfile in "$work"/*.pid; do
        [[ -f "$pidfile" ]] && kill "$(cat "$pidfile")" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
unset XSCREENSAVER_WINDOW
ticks_per_second="$(getconf CLK_TCK)"

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

# measure NAME TYPE MODE: writes "NAME cpu% peakMB" to $work/result.NAME.
measure() {
    local name="$1" type="$2" mode="$3"
    local fdfile="$work/display.$name"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$fdfile" >/dev/null 2>&1 &
    local xvfb=$!
    echo "$xvfb" >"$work/xvfb.$name.pid"
    for _ in $(seq 100); do
        [[ -s "$fdfile" ]] && break
        sleep 0.1
    done
    local display=":$(head -n1 "$fdfile")"

    local args=(run --type "$type")
    [[ "$mode" == root ]] && args+=(--root)
    DISPLAY="$display" "$crashmime" "${args[@]}" 2>"$work/stderr.$name" &
    local pid=$!
    echo "$pid" >"$work/run.$name.pid"
    sleep "$warmup"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "live_cpu: $name ended early: $(cat "$work/stderr.$name")" >&2
        kill "$xvfb"
        wait "$xvfb" || true
        return 1
    fi
    local before after start end peak
    before="$(cpu_ticks "$pid")"
    start="$(date +%s%N)"
    sleep "$seconds"
    after="$(cpu_ticks "$pid")"
    end="$(date +%s%N)"
    peak="$(peak_kb "$pid")"
    kill -TERM "$pid"
    wait "$pid" || true
    kill "$xvfb"
    wait "$xvfb" || true
    rm -f "$work/run.$name.pid" "$work/xvfb.$name.pid"
    awk -v name="$name" -v cpu="$((after - before))" -v hz="$ticks_per_second" \
        -v wall="$((end - start))" -v peak="$peak" \
        'BEGIN { printf "%s %.3f %.1f\n", name, 100 * (cpu / hz) / (wall / 1e9), peak / 1024 }' \
        >"$work/result.$name"
}

# The memory baseline: one headless frame at the same size.
/usr/bin/time -f "%M" -o "$work/baseline" "$crashmime" render --type 0 --size 1920x1080 --frames 1 \
    --out "$work/baseline-frames" >/dev/null
baseline_mb="$(awk '{printf "%.1f", $1 / 1024}' "$work/baseline")"

labels=("Windows 9x" "Windows NT" "SCO UNIX" "SPARC Linux" "Amiga" "Atari ST" "Sad Mac" "Mac debugger")
jobs=()
for type in 0 1 2 3 4 5 6 7; do
    for mode in fullscreen root; do
        measure "$type-$mode" "$type" "$mode" &
        jobs+=($!)
    done
done
failed=0
for job in "${jobs[@]}"; do wait "$job" || failed=1; done

echo "live run at 1920x1080 on Xvfb, ${seconds} s measured after ${warmup} s, $(nproc) CPUs"
echo "baseline: headless render of one 1920x1080 frame, peak ${baseline_mb} MB"
printf '%-14s %-11s %8s %9s %10s\n' "screen" "mode" "CPU/wall" "peak MB" "vs render"
for type in 0 1 2 3 4 5 6 7; do
    for mode in fullscreen root; do
        file="$work/result.$type-$mode"
        [[ -f "$file" ]] || continue
        read -r _ cpu peak <"$file"
        ratio="$(awk -v p="$peak" -v b="$baseline_mb" 'BEGIN { printf "%.2f", p / b }')"
        printf '%-14s %-11s %7s%% %9s %9sx\n' "${labels[$type]}" "$mode" "$cpu" "$peak" "$ratio"
    done
done
exit "$failed"
