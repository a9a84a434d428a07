#!/usr/bin/env bash
# scripts/apt-install run by a user who is not root, on a machine without sudo: one line saying
# what to install, exit 1, and nothing tried. Run as root, it drops to nobody first.
set -euo pipefail
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A copy the other user can read (the checkout may sit in root's home), and a PATH with bash alone.
mkdir "$tmp/bin"
cp "$script" "$tmp/apt-install"
ln -s "$(command -v bash)" "$tmp/bin/bash"
chmod -R a+rX "$tmp"
run=(env -i PATH="$tmp/bin" "$tmp/apt-install" no-such-package other-package)
[ "$(id -u)" -ne 0 ] || run=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]}")

status=0
"${run[@]}" >"$tmp/out" 2>"$tmp/err" || status=$?
want="setup: these Debian packages are missing and there is no sudo to install them: run, as root, apt-get install no-such-package other-package (or run scripts/setup as root)"
fail=0
[ "$status" -eq 1 ] || { echo "exit status $status, wanted 1"; fail=1; }
[ ! -s "$tmp/out" ] || { echo "unexpected output:"; cat "$tmp/out"; fail=1; }
[ "$(cat "$tmp/err")" = "$want" ] || { echo "error output:"; cat "$tmp/err"; echo "wanted:"; echo "$want"; fail=1; }
exit "$fail"
