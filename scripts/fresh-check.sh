#!/usr/bin/env bash
# The README's set-up on a truly fresh Debian 12: a minimal system (debootstrap --variant=minbase,
# from the mirror this machine's apt uses) gets a clone of the committed HEAD, and runs inside it
# the README's commands as a new user would: scripts/test.sh, scripts/run.sh --version, and the
# format check. Ends with one line: what passed, and the times.
#
# Usage: scripts/fresh-check.sh [--web] [--refresh] [--keep]
#   --web      also run scripts/web.sh (the web edition's set-up; arguments in
#              TAMBRIX_FRESH_WEB_ARGS, at most TAMBRIX_FRESH_WEB_SECONDS, default 1800)
#   --refresh  make the pristine system anew instead of reusing the cached one
#   --keep     leave this check's system in place afterwards (its folder is printed)
# TAMBRIX_FRESH_JOBS=n builds with n jobs inside (default: as scripts/test.sh does, every core).
# The pristine system is kept as a tarball in TAMBRIX_FRESH_CACHE (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/tambrix-fresh), and every check unpacks a copy of its own.
# TAMBRIX_FRESH_MIRROR overrides the mirror. Needs root (or sudo) and the mirror.
set -euo pipefail
# In braces: bash reads all of it before it starts, so editing the checkout meanwhile is safe.
{
top="$(cd "$(dirname "$0")/.." && pwd)"
# Under sudo the cache stays where the caller's home has it.
export TAMBRIX_FRESH_CACHE="${TAMBRIX_FRESH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tambrix-fresh}"
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "fresh-check: needs root (or sudo) to mount and chroot" >&2; exit 1; }
  exec sudo env TAMBRIX_FRESH_CACHE="$TAMBRIX_FRESH_CACHE" ${TAMBRIX_FRESH_MIRROR:+TAMBRIX_FRESH_MIRROR="$TAMBRIX_FRESH_MIRROR"} \
    ${TAMBRIX_FRESH_JOBS:+TAMBRIX_FRESH_JOBS="$TAMBRIX_FRESH_JOBS"} ${CI:+CI="$CI"} \
    ${TAMBRIX_FRESH_WEB_ARGS:+TAMBRIX_FRESH_WEB_ARGS="$TAMBRIX_FRESH_WEB_ARGS"} \
    ${TAMBRIX_FRESH_WEB_SECONDS:+TAMBRIX_FRESH_WEB_SECONDS="$TAMBRIX_FRESH_WEB_SECONDS"} bash "$0" "$@"
fi
# The checkout may belong to someone else than root (under sudo, or a CI clone).
git() { command git -c safe.directory="$top" "$@"; }

web=0 refresh=0 keep=0
for a in "$@"; do
  case "$a" in
    --web) web=1 ;;
    --refresh) refresh=1 ;;
    --keep) keep=1 ;;
    -h | --help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "fresh-check: unknown argument '$a' (see --help)" >&2; exit 2 ;;
  esac
done

bash "$top/scripts/deps.sh" debootstrap git

# The URI of the first source of SUITE in this machine's apt lists, one-line or deb822.
apt_uri() {
  local suite="$1" f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    case "$f" in
      *.sources)
        awk -v suite="$suite" '
          function flush() { if (deb && has) { print uri; found = 1; exit } deb = has = 0; uri = "" }
          /^[ \t]*$/ { flush(); next }
          /^[ \t]*#/ { next }
          tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
          tolower($1) == "uris:" { uri = $2 }
          tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) has = 1 }
          END { if (!found) flush() }' "$f" ;;
      *)
        awk -v suite="$suite" '
          $1 == "deb" { line = $0; gsub(/\[[^]]*\]/, " ", line); split(line, f, /[ \t]+/)
                        if (f[3] == suite) { print f[2]; exit } }' "$f" ;;
    esac
  done | sed -n 1p
}

mirror="${TAMBRIX_FRESH_MIRROR:-$(apt_uri bookworm)}"
[ -n "$mirror" ] || { echo "fresh-check: no Debian 12 (bookworm) source in /etc/apt: set TAMBRIX_FRESH_MIRROR" >&2; exit 1; }
updates="$(apt_uri bookworm-updates)"
security="$(apt_uri bookworm-security)"

cache="$TAMBRIX_FRESH_CACHE"
mkdir -p "$cache"
base="$cache/bookworm-minbase.tar"
start=$SECONDS

# Everything below is undone on every way out: the mounts first, and the copy only when nothing
# is mounted in it any more (removing it with /dev bound inside would reach the host's /dev).
root=""
made=""
# The mount points under DIR, deepest first.
mounts_under() { awk -v d="$1" 'index($2, d "/") == 1 { print $2 }' /proc/self/mounts | sort -r; }
unmount_under() {
  local m
  for m in $(mounts_under "$1"); do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
}
cleanup() {
  local rc=$?
  trap - EXIT INT TERM HUP
  local d
  for d in "$made" "$root"; do [ -z "$d" ] || unmount_under "$d"; done
  if [ -n "$made" ] && [ -d "$made" ] && [ -z "$(mounts_under "$made")" ]; then
    rm -rf --one-file-system "$made" "$made.log"
  fi
  if [ -n "$root" ] && [ -d "$root" ]; then
    if [ -n "$(mounts_under "$root")" ]; then
      echo "fresh-check: still mounted under $root; left in place" >&2
    elif [ $keep = 1 ]; then
      echo "fresh-check: the system is kept in $root"
    else
      rm -rf --one-file-system "$root"
    fi
  fi
  exit $rc
}
trap cleanup EXIT
trap 'echo "fresh-check: interrupted" >&2; exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The pristine system: made once per mirror, unpacked afresh for every check.
if [ $refresh = 1 ] || [ ! -f "$base" ] || [ "$(cat "$base.mirror" 2>/dev/null)" != "$mirror" ]; then
  echo "fresh-check: making a minimal Debian 12 from $mirror"
  made="$(mktemp -d "$cache/debootstrap.XXXXXX")"
  if ! debootstrap --variant=minbase bookworm "$made" "$mirror" >"$made.log" 2>&1; then
    tail -20 "$made.log" >&2; rm -f "$made.log"
    echo "fresh-check: debootstrap failed (see above)" >&2; exit 1
  fi
  rm -f "$made.log"
  tar -C "$made" --numeric-owner -cf "$base.part" .
  mv "$base.part" "$base"
  echo "$mirror" >"$base.mirror"
  rm -rf --one-file-system "$made"
  made=""
fi
root="$(mktemp -d "$cache/check.XXXXXX")"
tar -C "$root" --numeric-owner -xpf "$base"
chmod 755 "$root"  # mktemp's 0700 would keep apt's and man's own users out of the whole system

# The sources a Debian 12 install has, from the same mirrors; the host's apt proxy, if any.
{
  echo "deb $mirror bookworm main"
  [ -z "$updates" ] || echo "deb $updates bookworm-updates main"
  [ -z "$security" ] || echo "deb $security bookworm-security main"
} >"$root/etc/apt/sources.list"
apt-config dump | grep -Ei '^Acquire::(http|https|ftp)::Proxy' >"$root/etc/apt/apt.conf.d/01proxy" || true
[ -s "$root/etc/apt/apt.conf.d/01proxy" ] || rm -f "$root/etc/apt/apt.conf.d/01proxy"
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount -t sysfs sysfs "$root/sys" 2>/dev/null || mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"

head="$(git -C "$top" rev-parse --short HEAD)"
echo "fresh-check: checking the committed HEAD $head (a clone: uncommitted changes are not tested)"
if [ -n "$(git -C "$top" status --porcelain)" ]; then
  echo "fresh-check: there are uncommitted changes in $top; they are left out"
fi
git clone -q --no-local "$top" "$root/root/tambrix"
git -C "$root/root/tambrix" checkout -q --detach "$(git -C "$top" rev-parse HEAD)"
system=$((SECONDS - start))

# inside COMMAND...: in the clone, as a fresh login of root would have it, with no terminal.
inside() {
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${CI:+CI=$CI} \
    ${TAMBRIX_FRESH_JOBS:+CMAKE_BUILD_PARALLEL_LEVEL=$TAMBRIX_FRESH_JOBS} \
    bash -c 'cd /root/tambrix && "$@"' inside "$@" </dev/null
}
results=()
failed=0
step() {  # step NAME CHECK COMMAND...: CHECK (a grep -E pattern for the output, or '') must hold
  local name="$1" want="$2" t0=$SECONDS log rc=0
  shift 2
  echo "fresh-check: $name"
  log="$(mktemp)"
  inside "$@" 2>&1 | tee "$log" || rc=$?
  [ $rc -ne 0 ] || [ -z "$want" ] || grep -Eq "$want" "$log" || rc=1
  local extra=""
  # What CTest counted, skipped tests included: a skip is not a pass.
  extra="$(sed -n 's/^\([0-9]*% tests passed\), \([0-9]* tests failed out of [0-9]*\)$/\1, \2/p' "$log" | tail -1)"
  local skipped
  skipped="$(awk '/The following tests did not run:/ { on = 1; next } on && /\(Skipped\)/ { n++ } on && !/^[ \t]/ { on = 0 } END { print n + 0 }' "$log")"
  [ -z "$extra" ] || extra=" [$extra, $skipped skipped]"
  rm -f "$log"
  local took="$((SECONDS - t0)) s"
  if [ $rc -eq 0 ]; then
    results+=("$name passed$extra ($took)")
  else
    results+=("$name FAILED$extra ($took)")
    failed=1
  fi
}
step "scripts/test.sh" '' scripts/test.sh
step "scripts/run.sh --version" '^tambrix [0-9]+\.[0-9]+\.[0-9]+$' scripts/run.sh --version
step "scripts/format.sh --check" '^format: [1-9][0-9]* files' scripts/format.sh --check
if [ $web = 1 ]; then
  if [ -f "$root/root/tambrix/scripts/web.sh" ]; then
    # shellcheck disable=SC2086  # the arguments are words
    step "scripts/web.sh${TAMBRIX_FRESH_WEB_ARGS:+ $TAMBRIX_FRESH_WEB_ARGS}" '' \
      timeout "${TAMBRIX_FRESH_WEB_SECONDS:-1800}" scripts/web.sh ${TAMBRIX_FRESH_WEB_ARGS:-}
  else
    results+=("scripts/web.sh FAILED (not in HEAD $head)")
    failed=1
  fi
fi

summary="$(printf '%s; ' "${results[@]}")"
echo "fresh-check: Debian 12 minbase, HEAD $head: ${summary%; }; system ready in $system s, $((SECONDS - start)) s in all"
exit $failed
}
