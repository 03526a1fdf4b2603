#!/bin/sh
# The installed engine stands on its own: `cmake --install` lays out a tree
# under a fresh prefix, no installed binary names the source or build tree,
# and the installed engine starts the sample book up to its title page while
# both trees are hidden from it (a private mount namespace lays empty folders
# over them), then is stopped.
#
#   installed_tree.sh CMAKE SOURCE_DIR BINARY_DIR BOOK_TITLE
set -eu
cmake=$1 src=$2 bin=$3 title=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$bin" --prefix "$prefix" >/dev/null

for f in bin/vantle bin/book.zip bin/bookinfo lib/vantle/libvantleweb.so share/vantle/ruffle/flashhost.html; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

# Every installed binary, by its ELF signature.
named=0
for f in $(find "$prefix" -type f); do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  hits=$(strings -a "$f" | grep -c -F -e "$src" -e "$bin" || true)
  if [ "$hits" -gt 0 ]; then
    echo "${f#$prefix/} names the build: $(strings -a "$f" | grep -F -e "$src" -e "$bin" | head -3 | tr '\n' ' ')"
    named=$((named + 1))
  fi
done
[ "$named" -eq 0 ] || exit 1

# The run, with an empty home, under a private X server. The engine is up
# when its main window carries the book's title; it is stopped then.
cat >"$work/run.sh" <<'RUN'
set -eu
prefix=$1 title=$2 home=$3
HOME=$home "$prefix/bin/vantle" >"$home/out.txt" 2>&1 &
pid=$!
up=0
i=0
while [ $i -lt 600 ]; do
  if ! kill -0 $pid 2>/dev/null; then break; fi
  if xwininfo -root -tree 2>/dev/null | grep -q -F "\"$title\""; then up=1; break; fi
  sleep 0.1
  i=$((i + 1))
done
if [ $up -eq 1 ]; then kill $pid; fi
rc=0
wait $pid || rc=$?
cat "$home/out.txt"
[ $up -eq 1 ] || { echo "the engine showed no window titled \"$title\" (exit status $rc)"; exit 1; }
# Stopped by the signal, not ended by itself.
[ $rc -eq 143 ] || { echo "the engine ended with $rc"; exit 1; }
RUN
hide="mount -t tmpfs none '$src'"
case "$bin" in "$src"/*) ;; *) hide="$hide && mount -t tmpfs none '$bin'" ;; esac
mkdir "$work/home"
userns=""
[ "$(id -u)" -eq 0 ] || userns="-r"
unshare $userns -m sh -c "$hide && [ ! -e '$bin/CMakeCache.txt' ] && xvfb-run -a -s '-screen 0 1280x1024x24' \
  sh '$work/run.sh' '$prefix' '$title' '$work/home'"
echo "installed under a fresh prefix, names neither tree, and ran the sample book without them"
