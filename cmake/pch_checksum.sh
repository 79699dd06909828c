#!/bin/sh
# Compiler launcher for a precompiled header: compiles it, then writes <header>.gch.sum, which
# ccache reads in place of the header itself (CCACHE_PCH_EXTSUM). GCC's .gch files differ from one
# build folder to the next, so without the sum no object that uses one is ever found in the cache
# by another clone. The sum covers what the header is made of: the command line and every file the
# compiler read, with the source and build folders left out of the paths, and
# without -Werror, which changes nothing the header holds.
# Usage: pch_checksum.sh SOURCE_DIR BUILD_DIR COMPILER ARGS...
set -eu
source_dir=$1 build_dir=$2
shift 2
"$@"
output="" depfile=""
previous=""
for argument in "$@"; do
  case "$previous" in
    -o) output=$argument ;;
    -MF) depfile=$argument ;;
  esac
  previous=$argument
done
[ -n "$output" ] && [ -n "$depfile" ] || exit 0
relative() { sed -e "s|$build_dir|<build>|g" -e "s|$source_dir|<source>|g"; }
{
  printf '%s\n' "$@" | grep -v -x -e "$output" -e "$depfile" -e -Werror | relative
  sed -e 's/^[^:]*://' -e 's/\\$//' "$depfile" | tr -s ' \t' '\n\n' | grep -v '^$' |
    while read -r dependency; do
      printf '%s %s\n' "$(printf '%s' "$dependency" | relative)" "$(sha256sum <"$dependency" | cut -d' ' -f1)"
    done
} | sha256sum | cut -d' ' -f1 >"$output.sum.new"
mv "$output.sum.new" "$output.sum"
