#!/usr/bin/env bash
# Takes the library into the example program the three ways a user can, and checks the program's
# output each time: the installed package (find_package), the source tree as a subproject
# (add_subdirectory), and pkg-config. Also checks that each installed header compiles alone and
# that a subproject builds the library only, with none of the project's warning flags.
#   examples/check-package.sh BUILD_DIR    (a configured and built tree of this repository)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
expected=examples/expected-output.txt

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for header in "$scratch"/prefix/include/invokebench/*.hpp; do
  echo "#include <${header#"$scratch"/prefix/include/}>" |
    g++ -std=c++20 -fsyntax-only -I"$scratch/prefix/include" -x c++ -
done
# the headers sit under the package's name: a bare module name resolves through neither the
# CMake target nor pkg-config, so it cannot collide with a header of the same name elsewhere
pc_cflags=$(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags invokebench)
# shellcheck disable=SC2086 # the flags are words
if echo '#include "System.hpp"' | g++ -std=c++20 -fsyntax-only $pc_cflags -x c++ - 2>/dev/null; then
  echo "pkg-config's flags put the headers' own folder on the include path" >&2
  exit 1
fi

echo "find_package:"
cmake -S examples -B "$scratch/found" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$scratch/found" >/dev/null
"$scratch/found/shapes" | diff -u "$expected" -
if grep -rqE -- '-I[^ ]*include/invokebench( |$)' "$scratch/found/build.ninja"; then
  echo "the installed target puts the headers' own folder on the include path" >&2
  exit 1
fi

echo "add_subdirectory:"
cmake -S examples -B "$scratch/sub" -G Ninja -DINVOKEBENCH_SOURCE_DIR="$PWD" \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$scratch/sub" >/dev/null
"$scratch/sub/shapes" | diff -u "$expected" -
if ninja -C "$scratch/sub" -t targets all | grep -E "^(rtl_tests|invokebench|coolunit|raisetest):"; then
  echo "a subproject built more than the library" >&2
  exit 1
fi
if grep -E -- '-Wall|-Werror' "$scratch/sub/compile_commands.json" | grep -q examples/; then
  echo "the project's warning flags reached the consumer's sources" >&2
  exit 1
fi
if grep -q GTest_DIR "$scratch/sub/CMakeCache.txt"; then
  echo "a subproject looked for GoogleTest" >&2
  exit 1
fi

echo "pkg-config:"
# shellcheck disable=SC2046 # the flags are words
g++ -o "$scratch/shapes" examples/main.cpp examples/Shapes.cpp \
  $(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags --libs invokebench)
"$scratch/shapes" | diff -u "$expected" -
echo "the package works all three ways"
