#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tessorix need (as root, or with sudo).
# Installs nothing when all are there. While another package manager holds apt's lock (as
# unattended-upgrades does on a freshly booted machine), it waits, for TESSORIX_APT_WAIT seconds at
# most (default 600).
set -euo pipefail

usage() {
    cat <<'EOF'
usage: bash tools/setup.sh

Installs the Debian packages that building and testing Tessorix need, as root or through sudo,
and does nothing when all of them are installed. While another package manager holds apt's lock,
it waits for at most TESSORIX_APT_WAIT seconds (default 600), then gives up.

exit status: 0 everything installed; 1 apt failed or stayed busy; 2 bad arguments.
EOF
}

case "${1-}" in
    -h|--help) usage; exit 0 ;;
    "") ;;
    *) echo "setup.sh: unexpected argument \"$1\"" >&2; usage >&2; exit 2 ;;
esac

# JUCE's package brings its own -dev packages (X11, ALSA, FreeType, GL, GTK, WebKit, and the GnuTLS
# flavour of libcurl's): naming another libcurl flavour here would make apt swap one for the other.
packages=(
    juce-modules-source cmake ninja-build g++ pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    xvfb xauth python3 sox
    # the host tool's editor command: X11 captures and XTEST clicks
    libx11-dev libxtst-dev
    # OpenGL without a display (EGL on Mesa): the visualiser's GL tests and snapshots
    libegl-dev libegl-mesa0 libgl1-mesa-dri
    # the editor's fallback faces for characters of other scripts: fontconfig finds them; a small
    # Chinese, Japanese and Korean face for the tests that draw preset names in those scripts
    libfontconfig-dev fonts-droid-fallback
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

[ ${#missing[@]} -gt 0 ] || exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

wait_seconds="${TESSORIX_APT_WAIT:-600}"
deadline=$((SECONDS + wait_seconds))

# Runs apt-get; while another package manager holds the dpkg or apt lists lock, tries again every
# 2 seconds until the deadline. Any other failure ends the set-up at once.
apt_get() {
    local log status
    log="$(mktemp)"
    while true; do
        status=0
        "${sudo[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get \
            -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" 2>"$log" || status=$?
        cat "$log" >&2
        if [ "$status" -eq 0 ]; then
            rm -f "$log"
            return 0
        fi
        if ! grep -qE "Could not get lock|Unable to (acquire|lock)" "$log"; then
            rm -f "$log"
            return "$status"
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            rm -f "$log"
            echo "setup.sh: apt stayed busy for ${wait_seconds} s (another package manager holds its lock)." >&2
            echo "setup.sh: run this again once it has finished, or wait longer with TESSORIX_APT_WAIT." >&2
            return 1
        fi
        echo "setup.sh: apt is busy (another package manager holds its lock); waiting up to $((deadline - SECONDS)) s more" >&2
        sleep 2
    done
}

echo "setup.sh: installing ${missing[*]}"
apt_get update || exit 1
apt_get install -y --no-install-recommends "${missing[@]}" || exit 1
