#!/usr/bin/env bash
# Runs every command that README.md shows, in order and as written, the way a new user meets them:
# in a fresh copy of this working tree (its tracked files) with a HOME of its own. tools/test.sh
# runs it after the tests, and the copy borrows that run's build/test, so the commands that use
# the test build compile nothing. The README's test command itself is that run, so it is skipped.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: bash tools/check-readme.sh

Runs the commands of README.md's ```sh blocks, in order and as written, in a fresh copy of this
working tree with a temporary HOME; skips "bash tools/test.sh" (which runs this check after its
tests, and whose build/test the copy borrows). Then checks what the README promises: the layout
table names only folders that exist, the installed module resolves every shared library, and
the demo WAV reads without a warning. Prints each command before running it.

exit status: 0 every command ran and every check held; 1 otherwise; 2 bad arguments.
EOF
}

case "${1-}" in
    -h|--help) usage; exit 0 ;;
    "") ;;
    *) echo "check-readme.sh: unexpected argument \"$1\"" >&2; usage >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."
root="$PWD"
test_command="bash tools/test.sh"

fail() { echo "check-readme.sh: $*" >&2; exit 1; }

[ -d build/test ] || fail "build/test is missing: run $test_command (it runs this check after its tests)"

# The layout table: every folder it names exists.
while IFS= read -r folder; do
    [ -d "$folder" ] || fail "the README's layout table names $folder, which does not exist"
done < <(grep -E '^\| `' README.md | cut -d'|' -f2 | grep -oE '`[^`]+/`' | tr -d '`')

# The fresh copy, with the test build lent to it.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
copy="$scratch/tessorix"
mkdir -p "$copy/build" "$scratch/home"
git ls-files -z | tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$copy"
ln -s "$root/build/test" "$copy/build/test"

# The commands, one per line, as one script: variables set by one line serve the next.
commands="$scratch/readme-commands.txt"
awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside' README.md >"$commands"
grep -qx "$test_command" "$commands" || fail "the README does not show $test_command"

script="$scratch/readme-commands.sh"
{
    echo "set -euo pipefail"
    while IFS= read -r line; do
        case "$line" in
            ""|"#"*) ;;
            "$test_command") printf 'echo %q\n' "skipped: $line (this run)" ;;
            *) printf 'echo %q\n%s\n' "\$ $line" "$line" ;;
        esac
    done <"$commands"
} >"$script"

# ccache keeps its own cache whatever HOME says.
export CCACHE_DIR="${CCACHE_DIR:-$(ccache --get-config cache_dir 2>/dev/null || echo "$HOME/.cache/ccache")}"
start=$SECONDS
(cd "$copy" && HOME="$scratch/home" bash "$script") || fail "a README command failed (above)"

# What the first command promises: the installed module resolves every library it needs, and the
# demo renders a WAV that sox reads without a warning.
module="$scratch/home/.vst3/Tessorix.vst3/Contents/x86_64-linux/Tessorix.so"
[ -f "$module" ] || fail "the demo did not install $module"
libraries="$(ldd "$module")" || fail "ldd cannot read $module"
! grep "not found" <<<"$libraries" || fail "the installed module misses the shared libraries above"
sox_info="$(sox --i "$copy/tessorix-demo.wav" 2>&1)" || fail "sox cannot read tessorix-demo.wav: $sox_info"
! grep -i "warn" <<<"$sox_info" || fail "sox warns about tessorix-demo.wav"

echo "check-readme.sh: every README command ran as written ($((SECONDS - start)) s)"
