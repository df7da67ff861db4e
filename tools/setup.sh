#!/bin/sh
# Installs what the README's two commands need on Debian or Ubuntu, and does nothing when it is
# all there: CMake, Ninja, GCC, GoogleTest, gettext (msgfmt builds the language files), valgrind
# for the call-count tests and Python 3 for the check of the layers.
set -eu
packages="cmake ninja-build g++ libgtest-dev gettext valgrind python3"
missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
    missing="$missing $package"
done
[ -z "$missing" ] && exit 0
command -v apt-get >/dev/null 2>&1 || {
  echo "setup: install$missing (no apt-get here)" >&2
  exit 1
}
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
echo "setup: installing$missing" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q >/dev/null
# shellcheck disable=SC2086 # one word per package
$sudo apt-get install -y -q --no-install-recommends $missing >/dev/null
