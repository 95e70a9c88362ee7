# The start every smoke script that runs the real application shares, sourced first thing with the
# script's own arguments (PHORVEX_BINARY ARTIFACT_DIR [more...]): the script runs itself again under
# Xvfb with a private D-Bus session; inside, it gets a work folder holding a temporary HOME and
# TMPDIR, removed at the end together with the application whose pid is in app_pid, and ends on
# TERM, INT and HUP through that clean-up. ending_with_script starts a program that the kernel sends
# TERM when the script is gone, even one killed outright (a parent-death signal kept through exec).
if [ -z "${PHORVEX_SMOKE_INNER:-}" ]; then
  smoke_script=$(realpath "$0")
  smoke_binary=$(realpath "$1")
  smoke_artifacts=$(realpath -m "$2")
  shift 2
  mkdir -p "$smoke_artifacts"
  export PHORVEX_SMOKE_INNER=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24" \
    dbus-run-session -- "$smoke_script" "$smoke_binary" "$smoke_artifacts" "$@"
fi

binary=$1
artifacts=$2
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
ending_with_script=(setpriv --pdeathsig TERM --)

export HOME="$work/home" NO_AT_BRIDGE=1 TMPDIR="$work/tmp"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
mkdir -p "$TMPDIR"
