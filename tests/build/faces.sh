#!/usr/bin/env bash
# The headers that the application includes pull in nothing but each other and the standard library:
# every header one of them reaches is below the source folder or one that the standard headers reach.
# Usage: faces.sh <C++ compiler> <source folder> <header relative to it>...
set -euo pipefail
compiler=$1
src=$(cd "$2" && pwd)
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every header file a translation unit reaches, one absolute path a line.
reached() {
  "$compiler" -std=c++20 -I"$src" -M -MF "$work/deps" -x c++ "$1" -o /dev/null
  sed -e 's/^[^:]*://' -e 's/\\$//' "$work/deps" | tr ' ' '\n' | sed '/^$/d' | xargs -r realpath -m | sort -u
}

standard="algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
  csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
  execution filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd
  iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
  source_location span sstream stack stdexcept stop_token streambuf string string_view syncstream
  system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray
  variant vector version"
for name in $standard; do
  printf '#if __has_include(<%s>)\n#include <%s>\n#endif\n' "$name" "$name"
done > "$work/standard.cpp"
reached "$work/standard.cpp" > "$work/allowed"

failed=0
for face in "$@"; do
  printf '#include "%s"\n' "$face" > "$work/face.cpp"
  while IFS= read -r header; do
    if [[ $header != "$src"/* ]] && ! grep -qxF "$header" "$work/allowed"; then
      echo "$face reaches $header"
      failed=1
    fi
  done < <(reached "$work/face.cpp" | grep -vxF "$work/face.cpp")
done
exit $failed
