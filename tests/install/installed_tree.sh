#!/bin/sh
# The installed engine stands on its own: `cmake --install` lays out a tree
# under a fresh prefix, no installed binary names the source or build tree,
# and the installed engine starts the sample book, beside it and appended to
# it, up to its title page while both trees are hidden from it (a private
# mount namespace lays empty folders over them), then is stopped.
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

# A book of one screen made as the README's "Making a book" says, encrypted
# with the password this build was made with, as the installed bookinfo reads
# it.
own=$work/own
mkdir "$own"
(
  cd "$own"
  printf 'BookTitle=A book of our own\r\n' >settings.dat
  printf 'page1.jpg\r\n' >pageorder.dat
  convert -size 64x48 xc:white page1.jpg
  printf 'BEGINOVER:TOOLTIP=Hello:ENDOVERBEGINCLICK:PAGE=page1.jpg:ENDCLICK\r\nRECT:0,0,32,24\r\n' >page1.act
  password=$("$cmake" -LA -N "$bin" | sed -n 's/^VANTLE_ARCHIVE_PASSWORD:STRING=//p')
  zip -P "$password" -j book.zip settings.dat pageorder.dat page1.jpg page1.act >/dev/null
  "$prefix/bin/bookinfo" book.zip >info.txt
)
grep -q -x 'BookTitle=A book of our own' "$own/info.txt" || { cat "$own/info.txt"; echo "bookinfo did not read the book"; exit 1; }

# The runs, with an empty home, under a private X server: the engine with
# the sample book beside it, then that book of our own appended to the
# engine as the README makes it (`cat bin/vantle book.zip > bin/mybook`,
# `chmod +x bin/mybook`) with no book beside it. Each is up when its main window carries the book's
# title, and is stopped then. The engine gets the private server and nothing
# of the caller's display settings (an inherited QT_QPA_PLATFORM=offscreen
# would keep its window off the server); a window that has not come by the
# tests' hang deadline (tests/support/deadline.h) fails the run at once.
cat >"$work/run.sh" <<'RUN'
set -eu
program=$1 title=$2 home=$3
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HOME="$home" "$program" >"$home/out.txt" 2>&1 &
pid=$!
up=0 ended=0
deadline=$(($(date +%s) + 120))
while [ "$(date +%s)" -lt $deadline ]; do
  if ! kill -0 $pid 2>/dev/null; then ended=1; break; fi
  if xwininfo -root -tree 2>/dev/null | grep -q -F "\"$title\""; then up=1; break; fi
  sleep 0.1
done
[ $ended -eq 1 ] || kill $pid
rc=0
wait $pid || rc=$?
cat "$home/out.txt"
if [ $up -eq 0 ]; then
  if [ $ended -eq 1 ]; then
    echo "${program##*/} ended with $rc before it showed a window titled \"$title\""
  else
    echo "${program##*/} showed no window titled \"$title\" within 120 s, and was stopped"
  fi
  exit 1
fi
# Stopped by the signal, not ended by itself.
[ $rc -eq 143 ] || { echo "${program##*/} ended with $rc"; exit 1; }
RUN
cat >"$work/runs.sh" <<RUNS
set -eu
sh '$work/run.sh' '$prefix/bin/vantle' '$title' '$work/home'
cd '$own'
rm '$prefix/bin/book.zip'
cat '$prefix/bin/vantle' book.zip > '$prefix/bin/mybook' && chmod +x '$prefix/bin/mybook'
sh '$work/run.sh' '$prefix/bin/mybook' 'A book of our own' '$work/home'
RUNS
# A private X server on a display number it picks itself, free when it takes
# it: xvfb-run -a can hand out a number that another run takes at the same
# moment, and the engine then finds a server that does not answer it.
cat >"$work/xserver.sh" <<XSERVER
set -eu
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>'$work/display' 2>'$work/xvfb.txt' &
server=\$!
trap 'kill \$server 2>/dev/null; wait \$server 2>/dev/null' EXIT
until [ -s '$work/display' ]; do
  kill -0 \$server 2>/dev/null || { cat '$work/xvfb.txt'; echo "Xvfb did not start"; exit 1; }
  sleep 0.05
done
DISPLAY=:\$(cat '$work/display') XAUTHORITY= sh '$work/runs.sh'
XSERVER
hide="mount -t tmpfs none '$src'"
case "$bin" in "$src"/*) ;; *) hide="$hide && mount -t tmpfs none '$bin'" ;; esac
mkdir "$work/home"
userns=""
[ "$(id -u)" -eq 0 ] || userns="-r"
unshare $userns -m sh -c "$hide && [ ! -e '$bin/CMakeCache.txt' ] && sh '$work/xserver.sh'"
echo "installed under a fresh prefix, names neither tree, and ran the sample book beside the engine and a book" \
     "of our own appended to it without them"
