#!/usr/bin/env bash
# What a live run costs where users feel it, each figure as a ratio to an
# anchor measured in the same run, on private Xvfb servers:
#   activation  from the start until frame 0 is on the screen in a daemon's
#               window (bench/live/ActivationProbe.cpp), against a minimal
#               Xlib program that puts one image of the window's size there
#               (bench/live/FirstImage.c); and how much was drawn in the
#               first second, in windows' worth of pixels
#   idle        the CPU time of each screen whose ticks change nothing, at
#               1920x1080, full screen and in a daemon's (root) window,
#               against a bare loop that wakes at the same tick length
#               (bench/live/BareTicks.c), side by side; and the wakes per
#               second, which show a Draw on every tick
#   memory      the peak resident memory of a 3840x2160 run, full screen and
#               in the root window, against one frame plus 25 MB
#   processes   what a run leaves behind, with no session bus and with one
#
#   bench/live.sh [BUILD_DIR] [SECONDS]      defaults: build, 20
#
# SECONDS is the length of each of the three measuring rounds of the idle
# table; LIVE_RUNS (default 11) the number of activations at each size;
# LIVE_TABLES (default "activation idle memory processes") which tables;
# LIVE_CRASHMIME another crashmime to measure against the same anchors (an
# earlier build, for figures before and after a change).
# Prints the tables in Markdown, as docs/performance.md shows them.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-20}"
runs="${LIVE_RUNS:-11}"
tables=" ${LIVE_TABLES:-activation idle memory processes} "
wanted() { [[ "$tables" == *" $1 "* ]]; }
rounds=3
warmup=20  # covers the slowest screen's build-up (the SCO dump)
crashmime="${LIVE_CRASHMIME:-$build/bin/crashmime}"
for program in "$crashmime" "$build/bench/first-image" "$build/bench/bare-ticks" "$build/bench/activation-probe"; do
    [[ -x "$program" ]] || { echo "live: $program is not built (scripts/setup --bench builds it)" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "live: needs Xvfb (scripts/setup --bench installs it)" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
    local pid
    # Stopped ones (an interrupted idle turn) take the signal once continued.
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && kill -CONT "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# A home of its own that exists, as a user's does (D-Bus keeps what it
# launched there).
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"
unset XSCREENSAVER_WINDOW
note() { echo "live: $*" >&2; }

# start_xvfb WxH: starts a server of that size; sets $display.
start_xvfb() {
    local fdfile="$work/display.$RANDOM$RANDOM"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1x24" 3>"$fdfile" >/dev/null 2>&1 &
    pids+=($!)
    local _
    for _ in $(seq 100); do
        [[ -s "$fdfile" ]] && break
        sleep 0.1
    done
    display=":$(head -n1 "$fdfile")"
}

# The CPU time of a process and all its threads, in nanoseconds, and the
# number of times its threads were put on a CPU.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1; runs += $3} END {print ns, runs}'; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
maximum() { sort -g | tail -n1; }

# --- Activation ----------------------------------------------------------
if wanted activation; then
    activation_rows=()
    for size in 1920x1080 3840x2160; do
        note "activation at $size: $runs runs each of crashmime and the minimal Xlib program, alternating"
        start_xvfb "$size"
        : >"$work/anchor" && : >"$work/run"
        # One of each first, not counted: the server's and the file caches' first use.
        for i in $(seq 0 "$runs"); do
            DISPLAY="$display" "$build/bench/activation-probe" "$size" 1 "$build/bench/first-image" >"$work/one"
            ((i > 0)) && cat "$work/one" >>"$work/anchor"
            DISPLAY="$display" "$build/bench/activation-probe" "$size" 1 "$crashmime" run --type 0 >"$work/one"
            ((i > 0)) && cat "$work/one" >>"$work/run"
        done
        anchor_ms="$(cut -d' ' -f1 "$work/anchor" | median)"
        run_ms="$(cut -d' ' -f1 "$work/run" | median)"
        run_max="$(cut -d' ' -f1 "$work/run" | maximum)"
        drawn="$(cut -d' ' -f2 "$work/run" | median)"
        anchor_drawn="$(cut -d' ' -f2 "$work/anchor" | median)"
        activation_rows+=("$(awk -v s="$size" -v r="$run_ms" -v m="$run_max" -v a="$anchor_ms" -v d="$drawn" -v ad="$anchor_drawn" \
            'BEGIN { ratio = r / a; printf "| %s | %.1f ms (slowest %.1f) | %.1f ms | %.2f %s | %.2f (anchor %.2f) |", s, r, m, a, ratio, ratio <= 1.3 ? "ok" : "**over**", d, ad }')")
    done
fi

# --- Idle ------------------------------------------------------------------
if wanted idle; then
    screens=("0 50000 Windows 9x" "1 50000 Windows NT" "2 100000 SCO UNIX" "3 100000 SPARC Linux"
        "5 400000 Atari ST" "6 100000 Sad Mac")
    note "idle: ${#screens[@]} screens full screen and in the root window at 1920x1080, ${warmup} s to settle, then $rounds rounds of $seconds s"
    # Each run shares a CPU with a bare loop of its own at the same tick, so
    # that both see the same processor, caches and neighbours: side by side on
    # different CPUs of a virtual machine, two copies of the same loop differ by
    # a quarter. They take turns (the other one stopped), since two loops that
    # wake on one CPU at nearly the same moment share the cost of its waking.
    declare -A runner
    cpus="$(nproc)"
    pair=0
    for entry in "${screens[@]}"; do
        read -r type tick label <<<"$entry"
        for mode in fullscreen root; do
            cpu=$((pair % cpus))
            pair=$((pair + 1))
            start_xvfb 1920x1080
            args=(run --type "$type")
            [[ "$mode" == root ]] && args+=(--root)
            DISPLAY="$display" taskset -c "$cpu" "$crashmime" "${args[@]}" 2>"$work/stderr.run.$type.$mode" &
            pids+=($!)
            runner["run.$type.$mode"]=$!
            taskset -c "$cpu" "$build/bench/bare-ticks" "$tick" &
            pids+=($!)
            runner["bare.$type.$mode"]=$!
        done
    done
    sleep "$warmup"
    for key in "${!runner[@]}"; do
        kill -0 "${runner[$key]}" 2>/dev/null || { note "$key ended early: $(cat "$work/stderr.$key" 2>/dev/null)"; exit 1; }
    done
    # measure_turn KIND: the CPU time of the processes whose key starts with
    # KIND ("run." or "bare."), the others stopped, over $seconds.
    measure_turn() {
        local kind="$1" key
        for key in "${!runner[@]}"; do
            if [[ "$key" == "$kind"* ]]; then kill -CONT "${runner[$key]}"; else kill -STOP "${runner[$key]}"; fi
        done
        sleep 1
        for key in "${!runner[@]}"; do
            [[ "$key" == "$kind"* ]] && cpu_ns "${runner[$key]}" >"$work/before.$key"
        done
        local start_ns end_ns
        start_ns="$(date +%s%N)"
        sleep "$seconds"
        for key in "${!runner[@]}"; do
            [[ "$key" == "$kind"* ]] && cpu_ns "${runner[$key]}" >"$work/after.$key"
        done
        end_ns="$(date +%s%N)"
        for key in "${!runner[@]}"; do
            [[ "$key" == "$kind"* ]] || continue
            read -r ns0 runs0 <"$work/before.$key"
            read -r ns1 runs1 <"$work/after.$key"
            # CPU milliseconds per second of wall time, and wakes per second.
            awk -v c="$((ns1 - ns0))" -v w="$((runs1 - runs0))" -v t="$((end_ns - start_ns))" \
                'BEGIN { printf "%.4f %.2f\n", c / 1e6 / (t / 1e9), w / (t / 1e9) }' >>"$work/round.$key"
        done
    }
    for round in $(seq "$rounds"); do
        measure_turn run.
        measure_turn bare.
    done
    for key in "${!runner[@]}"; do kill -CONT "${runner[$key]}"; done
    idle_rows=()
    for entry in "${screens[@]}"; do
        read -r type tick label <<<"$entry"
        for mode in fullscreen root; do
            key="$type.$mode"
            bare="$(cut -d' ' -f1 "$work/round.bare.$key" | median)"
            ratios="$(paste -d' ' "$work/round.run.$key" "$work/round.bare.$key" | awk '{print $1 / $3}' | median)"
            cpu="$(cut -d' ' -f1 "$work/round.run.$key" | median)"
            wakes="$(cut -d' ' -f2 "$work/round.run.$key" | median)"
            shown="$([[ "$mode" == root ]] && echo "root window" || echo "full screen")"
            idle_rows+=("$(awk -v l="$label" -v m="$shown" -v t="$tick" -v c="$cpu" -v b="$bare" -v r="$ratios" -v w="$wakes" \
                'BEGIN { printf "| %s | %s | %d ms | %.3f ms/s (%.3f%%) | %.3f ms/s | %.2f %s | %.1f |", l, m, t / 1000, c, c / 10, b, r, r <= 1.3 ? "ok" : "**over**", w }')")
        done
    done
    for key in "${!runner[@]}"; do kill -TERM "${runner[$key]}" 2>/dev/null || true; done
fi

# --- Memory ----------------------------------------------------------------
if wanted memory; then
    note "memory: 3840x2160, full screen and in the root window"
    frame_bytes=$((3840 * 2160 * 4))
    limit=$((frame_bytes + 25000000))
    memory_rows=()
    for type in 1 4; do
        for mode in fullscreen root; do
            start_xvfb 3840x2160
            args=(run --type "$type")
            [[ "$mode" == root ]] && args+=(--root)
            DISPLAY="$display" "$crashmime" "${args[@]}" &
            pid=$!
            pids+=("$pid")
            sleep 5
            read -r hwm rss anon file shmem < <(awk '/^VmHWM:/ {h = $2} /^VmRSS:/ {r = $2} /^RssAnon:/ {a = $2}
                /^RssFile:/ {f = $2} /^RssShmem:/ {s = $2} END {print h, r, a, f, s}' "/proc/$pid/status")
            kill -TERM "$pid"
            wait "$pid" || true
            label="$([[ "$type" == 1 ]] && echo "Windows NT" || echo "Amiga")"
            shown="$([[ "$mode" == root ]] && echo "root window" || echo "full screen")"
            memory_rows+=("$(awk -v l="$label" -v m="$shown" -v h="$hwm" -v r="$rss" -v a="$anon" -v f="$file" -v s="$shmem" -v lim="$limit" -v fb="$frame_bytes" \
                'BEGIN { printf "| %s | %s | %.1f MB | %.1f MB: %.1f anonymous, %.1f files, %.1f shared | %.2f frames; limit %.1f MB: %s |", l, m, h * 1024 / 1e6, r * 1024 / 1e6, a * 1024 / 1e6, f * 1024 / 1e6, s * 1024 / 1e6, h * 1024 / fb, lim / 1e6, h * 1024 <= lim ? "ok" : "**over**" }')")
        done
    done
fi

# --- Processes left behind -------------------------------------------------
if wanted processes; then
    note "processes: full screen for 2 s, then SIGTERM, with no session bus and with one"
    start_xvfb 640x480
    mkdir -p "$work/runtime"
    env -u DISPLAY dbus-daemon --session --nofork --address="unix:path=$work/bus" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [[ -S "$work/bus" ]] && break; sleep 0.1; done
    process_rows=()
    for session in none bus; do
        if [[ "$session" == none ]]; then
            env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$display" "$crashmime" run --type 0 &
        else
            DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus" DISPLAY="$display" "$crashmime" run --type 0 &
        fi
        pid=$!
        sleep 2
        kill -0 "$pid" 2>/dev/null || { note "the run with $session ended by itself"; exit 1; }
        kill -TERM "$pid"
        wait "$pid" || true
        sleep 0.5
        # Whatever is left with this server's name in its environment came from the run.
        left=()
        for environ in /proc/[0-9]*/environ; do
            { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qx "DISPLAY=$display" || continue
            p="${environ#/proc/}"
            p="${p%/environ}"
            left+=("$(cat "/proc/$p/comm" 2>/dev/null || echo "?")")
            kill "$p" 2>/dev/null || true
        done
        shown="$([[ "$session" == none ]] && echo "no session bus" || echo "a session bus")"
        process_rows+=("| $shown | ${#left[@]}${left:+: ${left[*]}} | 0 |")
    done
fi

# --- The tables --------------------------------------------------------------
cpu="$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
if wanted activation; then
    echo "| daemon's window | start to frame 0 on the screen (median) | minimal Xlib program | ratio (target ≤ 1.3) | windows drawn in the first second |"
    echo "|---|---|---|---|---|"
    printf '%s\n' "${activation_rows[@]}"
    echo
fi
if wanted idle; then
    echo "| screen at 1920x1080 | shown | tick | crashmime CPU (median of $rounds × $seconds s) | bare loop at the same tick, same CPU | ratio (target ≤ 1.3) | wakes per second |"
    echo "|---|---|---|---|---|---|---|"
    printf '%s\n' "${idle_rows[@]}"
    echo
fi
if wanted memory; then
    echo "| 3840x2160 | shown | peak resident | resident after 5 s | against one frame (33.2 MB) + 25 MB |"
    echo "|---|---|---|---|---|"
    printf '%s\n' "${memory_rows[@]}"
    echo
fi
if wanted processes; then
    echo "| run, then SIGTERM | processes left | anchor |"
    echo "|---|---|---|"
    printf '%s\n' "${process_rows[@]}"
    echo
fi
echo "Machine: $cpu, $(nproc) CPUs (nproc); load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; $(date -u +%Y-%m-%dT%H:%M:%SZ)."
