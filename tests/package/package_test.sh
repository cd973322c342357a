#!/usr/bin/env bash
# The Debian package as an office machine gets it: made from this build with
# CPack (the built programs are reused, nothing is compiled), unpacked into a
# temporary root with dpkg -x, and its programs run as users whose homes are
# fresh temporary folders. Checks that each user gets a data folder of their
# own, that nothing is written under the installed tree, that a reinstall
# leaves the users' data alone, that the manual pages and the user manual
# with its pictures are there, and that lintian finds no error and no program
# without a manual page.
#
# usage: package_test.sh <build dir>     exit 77 = skipped (tools missing)
set -euo pipefail

build=$(cd "$1" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "building the package from $build"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not build the package"
fi
deb=$(ls "$work"/pkg/slipdeck_*.deb)
echo "$deb ($(du -h "$deb" | cut -f1))"

step "package metadata"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in libqt6widgets6 libqt6printsupport6 libsqlite3-0 fonts-noto-cjk cups-client; do
  grep -q "\b$need\b" <<<"$depends" || fail "Depends lacks $need"
done
# No maintainer scripts and nothing outside /usr: installing, upgrading or
# removing the package cannot reach a user's data.
ctrl=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$ctrl" = "control md5sums " ] || fail "unexpected control files: $ctrl"
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./$' | grep -v '^\./usr/' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

step "unpacking into a temporary root"
root="$work/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share/slipdeck"
for f in usr/bin/slipdeck usr/bin/slipdeck-print usr/bin/slipdeck-proof \
         usr/share/slipdeck/Data/EPData.ini usr/share/slipdeck/Data/Template.a01 \
         usr/share/slipdeck/Image/Sys_boot.jpg usr/share/slipdeck/Config.ini \
         usr/share/slipdeck/使用说明.txt usr/share/slipdeck/fonts/slipdeck-fonts.conf \
         usr/share/applications/slipdeck.desktop usr/share/metainfo/slipdeck.metainfo.xml \
         usr/share/doc/slipdeck/copyright usr/share/doc/slipdeck/changelog.gz; do
  [ -e "$root/$f" ] || fail "missing from the package: /$f"
done

# Every program has its manual page, in English and Chinese; the user manual
# is there with every picture its chapters name.
for program in slipdeck slipdeck-print slipdeck-address slipdeck-proof slipdeck-mkdata; do
  for page in usr/share/man/man1/$program.1.gz usr/share/man/zh_CN/man1/$program.1.gz; do
    [ -f "$root/$page" ] || fail "no manual page /$page"
    gzip -t "$root/$page" || fail "/$page is not gzip"
  done
done
manual="$root/usr/share/doc/slipdeck/manual"
[ -f "$manual/index.md" ] || fail "no user manual in /usr/share/doc/slipdeck/manual"
pictures=$(grep -ho '](images/[^)]*)' "$manual"/*.md | sed 's/^](//; s/)$//' | sort -u)
[ -n "$pictures" ] || fail "the user manual names no picture"
for picture in $pictures; do
  [ -s "$manual/$picture" ] || fail "the user manual names $picture, the package lacks it"
done

# The menu entry starts a program of the package, with an icon of the package
# in every size (each PNG as large as its folder says).
desktop="$root/usr/share/applications/slipdeck.desktop"
grep -qx 'Exec=slipdeck' "$desktop" || fail "desktop entry: Exec"
grep -qx 'Icon=slipdeck' "$desktop" || fail "desktop entry: Icon"
grep -q '^Categories=.*Office;' "$desktop" || fail "desktop entry: category Office"
grep -q '^Name=.*票据' "$desktop" || fail "desktop entry: Chinese name"
grep -q '^Comment=.*票据' "$desktop" || fail "desktop entry: Chinese comment"
for size in 16 24 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/slipdeck.png"
  [ -f "$png" ] || fail "icon ${size}x${size} missing"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "icon in ${size}x${size} is $dims"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi
# The component id is the package name rather than a reverse domain name;
# AppStream only warns about that, so errors alone fail here.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/slipdeck.metainfo.xml" >"$work/as.log" 2>&1 || true
  if grep -q '^E:' "$work/as.log"; then
    cat "$work/as.log"
    fail "appstreamcli validate reports errors"
  fi
fi

# Everything under the installed tree, to compare after the programs ran.
snapshot() { (cd "$1" && find . -printf '%p %y %s %m %T@\n' | LC_ALL=C sort); }
snapshot "$root" >"$work/root.before"

# A user with a fresh home and nothing else from this environment.
as_user() {
  local home=$1; shift
  mkdir -p "$home"
  env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}

step "first user: listing templates and printing a PDF"
home1="$work/home1"
as_user "$home1" "$root/usr/bin/slipdeck-print" --list-templates >"$work/list1" 2>"$work/err1" \
  || { cat "$work/err1"; fail "slipdeck-print --list-templates failed"; }
grep -q '承兑汇票' "$work/list1" || { cat "$work/list1"; fail "no acceptance-draft template listed"; }
data1="$home1/.local/share/Veltra/Slipdeck"
[ -s "$data1/Data/EPData.ini" ] || fail "no database in the user's data folder $data1"
[ -w "$data1/Data/EPData.ini" ] || fail "the user's database is not writable"
first=$(awk 'NR==1 {print $1}' "$work/list1")
as_user "$home1" "$root/usr/bin/slipdeck-print" --template "$first" --pdf "$work/bill.pdf" >"$work/out1" 2>&1 \
  || { cat "$work/out1"; fail "PDF print of template $first failed"; }
[ "$(head -c 5 "$work/bill.pdf")" = "%PDF-" ] || fail "no PDF written"

step "second user: a data folder of their own"
snapshot "$data1" >"$work/user1.before"
home2="$work/home2"
as_user "$home2" "$root/usr/bin/slipdeck-print" --list-templates >"$work/list2" 2>&1 \
  || { cat "$work/list2"; fail "second user's listing failed"; }
[ -s "$home2/.local/share/Veltra/Slipdeck/Data/EPData.ini" ] || fail "no database for the second user"
snapshot "$data1" | diff "$work/user1.before" - || fail "the second user's start changed the first user's data"

step "nothing written under the installed tree"
snapshot "$root" | diff "$work/root.before" - || fail "the programs wrote under the installed tree"

step "reinstalling keeps the users' data"
dpkg-deb -x "$deb" "$root"
snapshot "$data1" | diff "$work/user1.before" - || fail "reinstalling changed the first user's data"
as_user "$home1" "$root/usr/bin/slipdeck-print" --list-templates | cmp -s - "$work/list1" \
  || fail "the listing changed after reinstalling"

step "lintian"
# lintian exits 1 when it reports an error, 2 when it cannot check at all.
rc=0
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || rc=$?
cat "$work/lintian.log"
[ $rc -eq 0 ] || fail "lintian exited $rc"
! grep -q '^E:' "$work/lintian.log" || fail "lintian reports errors"
! grep -q 'no-manual-page' "$work/lintian.log" || fail "lintian finds programs without a manual page"
echo "PASSED"
