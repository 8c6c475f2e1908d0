# Sourced by the tools' scripts, with BUILD and WORK set: start_sim OPTION... starts interlock-sim
# with those options, waits until it names its pseudo-terminal and sets PORT to it; stop_sims ends
# every simulator started.
SIM_PIDS=()

start_sim() {
  local portfile="$WORK/port-${#SIM_PIDS[@]}"
  "$BUILD/bin/interlock-sim" "$@" >"$portfile" &
  SIM_PIDS+=($!)
  for _ in $(seq 1 500); do
    [ -s "$portfile" ] && break
    sleep 0.01
  done
  PORT=$(head -n 1 "$portfile")
}

stop_sims() {
  for pid in "${SIM_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}
