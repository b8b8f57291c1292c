#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a temporary DESTDIR and runs every installed
# program from there: the installation must find its own parts (the document
# program in libexec, the data folder) relative to itself, whatever its
# prefix. Checks the desktop entry, the metainfo, the MIME type with its
# magic, the icons, the manual pages and the completions as installed.
# Arguments: BUILD_FOLDER SAMPLES_FOLDER MIME_CHECK
set -u
build=$1 samples=$2 mime_check=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # check DESCRIPTION COMMAND...: runs the command, quietly unless it fails
  local what=$1
  shift
  if ! "$@" >"$work/out" 2>&1; then
    echo "FAIL: $what"
    sed 's/^/    /' "$work/out"
    fail=1
  fi
}

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
usr=$stage/usr
export HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# The layout.
for file in bin/pelmora bin/pelmora-render bin/pelmora-find bin/pelmora-send libexec/pelmora/pelmora-render-documents; do
  check "$file installed and executable" test -x "$usr/$file"
done
check "no document program in bin" test ! -e "$usr/bin/pelmora-render-documents"
check "no MIME cache in the installation" test -z "$(find "$stage" -name mime.cache -o -name globs2)"

# Every program runs from there.
cd "$work"
for program in pelmora pelmora-render pelmora-find pelmora-send; do
  check "$program --help" "$usr/bin/$program" --help
  check "$program --version" "$usr/bin/$program" --version
done
check "render a page image" "$usr/bin/pelmora-render" -q -o page.png "$samples/arterial.kxr"
check "render a PDF document (the document program in libexec)" "$usr/bin/pelmora-render" -q -o page.pdf "$samples/arterial.kxr"
check "render a DICOM file" "$usr/bin/pelmora-render" -q -o page.dcm "$samples/arterial.kxr"
check "the page is a PNG" grep -q PNG page.png
check "the document is a PDF" grep -q '^%PDF' page.pdf
mkdir archive && cp "$samples"/*.kxr archive/
check "find a report" bash -c "'$usr/bin/pelmora-find' --name 'hart*' archive | grep -q '^archive/arterial.kxr	HARTMANN'"
check "print to PDF without a window" "$usr/bin/pelmora" --print-to printed.pdf "$samples/arterial.kxr"

# The desktop: entry, metainfo, MIME type by name and by magic, icons.
check "desktop-file-validate" desktop-file-validate "$usr/share/applications/pelmora.desktop"
check "desktop entry opens several files" grep -qx 'Exec=pelmora %F' "$usr/share/applications/pelmora.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$usr/share/metainfo/org.holvard.pelmora.metainfo.xml"
cp "$samples/arterial.kxr" report-without-extension
check "MIME type by name" env XDG_DATA_DIRS="$usr/share" XDG_DATA_HOME="$work/empty" "$mime_check" archive/venous.kxr application/x-pelmora-report
check "MIME type by the first bytes" env XDG_DATA_DIRS="$usr/share" XDG_DATA_HOME="$work/empty" "$mime_check" report-without-extension application/x-pelmora-report
for size in 16 22 24 32 48 64 128 256; do
  check "icon ${size}x$size" test -s "$usr/share/icons/hicolor/${size}x$size/apps/pelmora.png"
done
check "scalable icon" test -s "$usr/share/icons/hicolor/scalable/apps/pelmora.svg"

# Manual pages and completions.
for program in pelmora pelmora-render pelmora-find pelmora-send; do
  check "manual page of $program" bash -c "zcat '$usr/share/man/man1/$program.1.gz' | grep -q '^.SH NAME'"
  check "bash completion of $program" test -s "$usr/share/bash-completion/completions/$program"
done
completion=$(PATH="$usr/bin:$PATH" bash -c "
  . '$usr/share/bash-completion/completions/pelmora-find'
  COMP_WORDS=(pelmora-find --rec); COMP_CWORD=1; _pelmora_complete; echo \"\${COMPREPLY[*]}\"")
check "completion of pelmora-find --rec" test "$completion" = "--recursive"
exit $fail
