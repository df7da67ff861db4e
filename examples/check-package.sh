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
for header in "$scratch"/prefix/include/invokebench/*.hpp "$scratch"/prefix/include/invokebench/platform/*.hpp; do
  echo "#include \"${header#"$scratch"/prefix/include/invokebench/}\"" |
    g++ -std=c++20 -fsyntax-only -I"$scratch/prefix/include/invokebench" -x c++ -
done

echo "find_package:"
cmake -S examples -B "$scratch/found" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$scratch/found" >/dev/null
"$scratch/found/shapes" | diff -u "$expected" -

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
