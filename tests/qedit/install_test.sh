#!/usr/bin/env bash
# cmake --install into a scratch prefix: every file in its place, and the
# installed programs run from there with the installed libraries.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
# cmake --install writes the list of what it installed into the build
# folder; the user's own list (for uninstalling) is kept as it was.
manifest="$build/install_manifest.txt"
saved=""
if [[ -f "$manifest" ]]; then saved="$prefix.manifest"; cp "$manifest" "$saved"; fi
restore() {
  if [[ -n "$saved" ]]; then mv "$saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$prefix"
}
trap restore EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/corvane bin/corvane-db \
         lib/libqwin.so lib/libqdbserv.so lib/libcorvane_platform.so \
         share/doc/corvane/README.md share/doc/corvane/language.md \
         share/applications/corvane.desktop \
         share/icons/hicolor/scalable/apps/corvane.svg \
         share/icons/hicolor/48x48/apps/corvane.png \
         share/icons/hicolor/256x256/apps/corvane.png; do
  [[ -f "$prefix/$f" ]] || fail "missing $f"
done

# The desktop entry starts the installed program with its icon.
entry="$prefix/share/applications/corvane.desktop"
grep -qx 'Type=Application' "$entry" || fail "the desktop entry is not an application"
grep -qx 'Exec=corvane %f' "$entry" || fail "the desktop entry does not start corvane"
grep -qx 'Icon=corvane' "$entry" || fail "the desktop entry has another icon"
grep -q '^Categories=.*Development;' "$entry" || fail "the desktop entry is not under Development"

# The installed programs run, and take their libraries from the prefix.
version="$("$prefix/bin/corvane" --version)" || fail "the installed corvane does not start"
grep -q '^corvane ' <<<"$version" || fail "the installed corvane does not say its version"
table="$prefix/check.dbf"
"$prefix/bin/corvane-db" create "$table" NAME:C:10 >/dev/null || fail "the installed corvane-db cannot load qdbserv"
info="$("$prefix/bin/corvane-db" info "$table")" || fail "the installed corvane-db cannot read its table"
grep -q 'NAME' <<<"$info" || fail "the installed corvane-db does not show the table's field"
# (ldd's output is taken whole first: grep -q stopping early would make ldd
# die of SIGPIPE, which pipefail reports as a failure.)
libraries="$(ldd "$prefix/lib/libqwin.so")"
grep -q "$prefix/lib/libcorvane_platform.so" <<<"$libraries" ||
  fail "the installed qwin does not find the installed platform layer"
echo "install test: all in place under $prefix"
