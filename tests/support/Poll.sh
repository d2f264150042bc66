# Sourced by the shell tests.
# until_true SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds;
# false when SECONDS (whole seconds) pass first.
until_true() {
  local seconds=$1
  shift
  local end=$((${EPOCHREALTIME/./} + seconds * 1000000))
  until "$@"; do
    ((${EPOCHREALTIME/./} < end)) || return 1
    sleep 0.05
  done
}
