#!/usr/bin/env bash
# Takes the library into the example program the three ways a user can, and checks the program's
# output each time, in English and in German (its language file beside it, under its name): the
# installed package (find_package), the source tree as a subproject (add_subdirectory), and
# pkg-config. Also checks that each installed header compiles alone and that a subproject builds
# the library only, with none of the project's warning flags. A tree of another target (a
# toolchain file) builds the example with that target's compiler and runs it through its emulator
# (wine, qemu).
#   examples/check-package.sh BUILD_DIR    (a configured and built tree of this repository)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
expected=examples/expected-output.txt
expected_de=examples/expected-output.de.txt

# The build tree's target: its compiler, system and flags, its toolchain file, and the emulator
# that runs its programs (the toolchain file's).
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
found() { sed -n "s/^set($1 \"\(.*\)\")$/\1/p" "$build"/CMakeFiles/*/"$2"; }
cxx=$(found CMAKE_CXX_COMPILER CMakeCXXCompiler.cmake)
exe=""
if [ "$(found CMAKE_SYSTEM_NAME CMakeSystem.cmake)" = Windows ]; then exe=.exe; fi
read -r -a cxx_flags <<<"$(cached CMAKE_CXX_FLAGS) $(cached CMAKE_EXE_LINKER_FLAGS)"
toolchain=$(cached CMAKE_TOOLCHAIN_FILE)
configure=(-G Ninja ${toolchain:+"-DCMAKE_TOOLCHAIN_FILE=$toolchain"})
emulator=()
if [ -n "$toolchain" ]; then
  # shellcheck disable=SC2016 # the variable is CMake's, for CMake to expand
  printf 'include("%s")\nmessage("${CMAKE_CROSSCOMPILING_EMULATOR}")\n' "$toolchain" \
    >"$scratch/emulator.cmake"
  read -r -a emulator <<<"$(cmake -P "$scratch/emulator.cmake" 2>&1 | tr ';' ' ')"
fi

# Runs the program at $1 in English and in German and compares its output with the expected (a
# Windows program's line ends, CR LF, read as LF): under wine, LC_ALL sets the interface language.
check() {
  LANGUAGE='' LC_ALL=C "${emulator[@]}" "$1" | tr -d '\r' | diff -u "$expected" -
  LANGUAGE='' LC_ALL=de_DE.UTF-8 "${emulator[@]}" "$1" | tr -d '\r' | diff -u "$expected_de" -
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for header in "$scratch"/prefix/include/invokebench/*.hpp; do
  echo "#include <${header#"$scratch"/prefix/include/}>" |
    "$cxx" -std=c++20 -fsyntax-only -I"$scratch/prefix/include" -x c++ -
done
# a class with virtual functions and no virtual destructor, put on record as a user does: the
# library destroys its instances as exactly what they are, so -Wall (-Wdelete-non-virtual-dtor)
# finds nothing to say
"$cxx" -std=c++20 -Wall -Wextra -Werror -c -I"$scratch/prefix/include" examples/Shapes.cpp \
  -o "$scratch/Shapes.o"
# the headers sit under the package's name: a bare module name resolves through neither the
# CMake target nor pkg-config, so it cannot collide with a header of the same name elsewhere
pc_cflags=$(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags invokebench)
# shellcheck disable=SC2086 # the flags are words
if echo '#include "System.hpp"' | "$cxx" -std=c++20 -fsyntax-only $pc_cflags -x c++ - 2>/dev/null; then
  echo "pkg-config's flags put the headers' own folder on the include path" >&2
  exit 1
fi

echo "find_package:"
# the package's folder by name: a toolchain file may keep find_package to its own system's root
cmake -S examples -B "$scratch/found" "${configure[@]}" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
  -Dinvokebench_DIR="$scratch/prefix/lib/cmake/invokebench" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$scratch/found" >/dev/null
check "$scratch/found/shapes$exe"
if grep -rqE -- '-I[^ ]*include/invokebench( |$)' "$scratch/found/build.ninja"; then
  echo "the installed target puts the headers' own folder on the include path" >&2
  exit 1
fi

echo "add_subdirectory:"
cmake -S examples -B "$scratch/sub" "${configure[@]}" -DINVOKEBENCH_SOURCE_DIR="$PWD" \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$scratch/sub" >/dev/null
check "$scratch/sub/shapes$exe"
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
"$cxx" "${cxx_flags[@]}" -o "$scratch/shapes$exe" examples/main.cpp examples/Shapes.cpp \
  $(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags --libs invokebench)
# the language file by hand, as docs/texts.md says: the library's under the program's name
texts=$(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --variable=textsdir invokebench)
if [ -n "$exe" ]; then
  cp "$texts/de.dll" "$scratch/shapes.de"
else
  mkdir -p "$scratch/locale/de/LC_MESSAGES"
  cp "$texts/de.mo" "$scratch/locale/de/LC_MESSAGES/shapes.mo"
fi
check "$scratch/shapes$exe"
echo "the package works all three ways"
