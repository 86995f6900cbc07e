# What the tmux tests share: a tmux server and a work directory of their own, both gone at exit,
# and the counting of checks. Sourced with the server's name: . harness.sh NAME
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }
command -v ps >/dev/null || { echo "ps not installed (Debian package procps): skipped"; exit 77; }

W=$(mktemp -d)
T="tmux -L tambrix-$1-$$ -f /dev/null"
trap '$T kill-server 2>/dev/null; rm -rf "$W"' EXIT
failures=0
checks=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { checks=$((checks + 1)); }
check() { if eval "$2"; then pass; else fail "$1"; fi; }  # what, condition
wait_until() { for _ in $(seq 100); do eval "$1" && return 0; sleep .05; done; return 1; }
wait_file() { for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep .05; done; return 1; }
finish() {
    echo "$checks passed, $failures failed"
    [ "$failures" -eq 0 ]
}
