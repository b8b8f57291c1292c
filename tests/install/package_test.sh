#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Makes the Debian package from the build with CPack and checks it as a
# packager would: lintian reports no error, the desktop entry and the
# metainfo validate, no MIME cache is shipped, and every library the
# programs load comes from a package of scripts/packages/run.txt (the
# package's Depends).
# Arguments: BUILD_FOLDER RUN_PACKAGE_LIST
set -u
build=$1 run_list=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
deb=$(ls "$work"/pelmora_*.deb)
echo "package: $(basename "$deb")"

lintian --fail-on error "$deb" 2>/dev/null | tee "$work/lintian.log"
if [ "${PIPESTATUS[0]}" != 0 ]; then
  echo "FAIL: lintian reports errors"
  fail=1
fi

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/pelmora.desktop" || { echo "FAIL: desktop-file-validate"; fail=1; }
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.holvard.pelmora.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log"; echo "FAIL: appstreamcli validate"; fail=1; }
if [ -n "$(find "$work/root" -path '*/mime/*' ! -path '*/mime/packages*' -print -quit)" ]; then
  echo "FAIL: the package ships a MIME cache"
  fail=1
fi

# The libraries the programs need, by package, against the run-time list.
mkdir -p "$work/shlibs/debian"
printf 'Source: pelmora\n\nPackage: pelmora\nArchitecture: any\n' >"$work/shlibs/debian/control"
elves=$(find "$work/root/usr/bin" "$work/root/usr/libexec" -type f -perm -u+x)
needed=$(cd "$work/shlibs" && dpkg-shlibdeps -O $elves 2>/dev/null | sed 's/^shlibs:Depends=//' | tr ',' '\n' |
         sed 's/^ *//; s/ .*//' | sort -u)
[ -n "$needed" ] || { echo "FAIL: dpkg-shlibdeps found no libraries"; fail=1; }
for package in $needed; do
  if ! grep -qx "$package" "$run_list"; then
    echo "FAIL: the programs load a library of $package, which $run_list does not list"
    fail=1
  fi
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in $needed; do
  [[ ", $depends," == *", $package,"* ]] || { echo "FAIL: Depends lacks $package"; fail=1; }
done
exit $fail
