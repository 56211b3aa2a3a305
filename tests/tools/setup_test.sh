#!/usr/bin/env bash
# tools/setup.sh against stand-ins for dpkg-query and apt-get: it installs only what is missing,
# waits while another package manager holds apt's lock, gives up after TESSORIX_APT_WAIT seconds,
# and stops at once on any other apt failure.
set -uo pipefail
setup="$(cd "$(dirname "$0")/../.." && pwd)/tools/setup.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

mkdir "$work/bin"
# dpkg-query: every package is installed except those in $STUB_MISSING.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
for p in $STUB_MISSING; do [ "$p" = "${!#}" ] && exit 1; done
printf 'install ok installed'
STUB
# apt-get: logs its arguments; fails with apt's lock message as many times as the file $STUB_COUNT
# says, or always with another error when $STUB_ERROR is set.
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG"
if [ -n "${STUB_ERROR-}" ]; then echo "E: Unable to locate package sox" >&2; exit 100; fi
locked=$(cat "$STUB_COUNT")
if [ "$locked" -gt 0 ]; then
    echo $((locked - 1)) >"$STUB_COUNT"
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
    exit 100
fi
STUB
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

# run NAME EXPECTED_STATUS LOCKED [VAR=VALUE...]: runs the set-up and checks its exit status.
run() {
    local name="$1" expected="$2" locked="$3"; shift 3
    : >"$work/log"; echo "$locked" >"$work/count"
    env PATH="$work/bin:$PATH" STUB_LOG="$work/log" STUB_COUNT="$work/count" STUB_MISSING="sox python3" "$@" \
        bash "$setup" >"$work/out" 2>&1
    status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL $name: exit status $status, expected $expected"; cat "$work/out"; failures=$((failures + 1))
    fi
}

# check NAME COMMAND...: a condition on the last run.
check() {
    local name="$1"; shift
    if ! "$@"; then
        echo "FAIL $name: $*"; echo "--- output:"; cat "$work/out"; echo "--- apt-get calls:"; cat "$work/log"
        failures=$((failures + 1))
    fi
}

run "nothing missing" 0 0 STUB_MISSING=""
check "nothing missing: apt untouched" test ! -s "$work/log"

run "lock held twice" 0 2
check "lock held twice: waited" grep -q "apt is busy" "$work/out"
check "lock held twice: three updates, one install" test "$(grep -c '^-o DPkg::Lock::Timeout=[0-9]* update$' "$work/log")" -eq 3
check "lock held twice: installs only the missing" grep -qx -- "-o DPkg::Lock::Timeout=[0-9]* install -y --no-install-recommends python3 sox" "$work/log"

start=$SECONDS
run "lock never freed" 1 1000 TESSORIX_APT_WAIT=3
check "lock never freed: gave up in time" test $((SECONDS - start)) -le 10
check "lock never freed: says why" grep -q "apt stayed busy for 3 s" "$work/out"
check "lock never freed: never installed" test "$(grep -c install "$work/log")" -eq 0

run "other apt error" 1 0 STUB_ERROR=1
check "other apt error: no retry" test "$(wc -l <"$work/log")" -eq 1
check "other apt error: no wait" bash -c "! grep -q 'apt is busy' '$work/out'"
check "other apt error: apt's message shown" grep -q "Unable to locate package sox" "$work/out"

bash "$setup" --help >"$work/out" 2>&1; check "help: usage" grep -q "^usage: bash tools/setup.sh" "$work/out"
bash "$setup" --now >"$work/out" 2>&1; status=$?; check "bad argument: exit 2" test "$status" -eq 2

[ "$failures" -eq 0 ] && echo "all set-up checks passed"
exit $((failures > 0))
