#!/bin/sh
# The Debian package as a packager checks it: built with cpack into a scratch folder, clean
# under lintian (no error, no warning), unpacked and looked through: its version, copyright,
# changelog, manual pages (readable by man, naming every option --help names), AppStream
# metadata (accepted by appstreamcli) and the documents the client's --help points to.
# Usage: package_test.sh BUILD_DIR VERSION
set -u
build=$1
version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
    exit 1
fi
deb=$(ls "$work"/out/*.deb)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "package version $(dpkg-deb -f "$deb" Version), project $version"

# lintian warns when it runs as root, as CI does; that says nothing of the package.
lintian_root=""
[ "$(id -u)" -eq 0 ] && lintian_root="--allow-root"
if ! lintian $lintian_root --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log" >&2
    fail "lintian finds errors or warnings"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
doc="$root/usr/share/doc/dorvane"
for file in copyright changelog.gz README.md docs/client.md docs/files-and-settings.md \
        docs/serial-ports.md docs/simulated-gauge.md; do
    [ -f "$doc/$file" ] || fail "the package has no /usr/share/doc/dorvane/$file"
done
[ "$(zcat "$doc/changelog.gz" | head -n 1 | sed 's/^dorvane (\([^)]*\)).*/\1/')" = "$version" ] ||
    fail "the changelog's newest entry is not $version"
grep -q '^License: Apache-2.0$' "$doc/copyright" || fail "the copyright names no Apache-2.0"

metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null)
if [ -z "$metainfo" ]; then
    fail "the package has no AppStream metadata"
elif ! appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1; then
    cat "$work/appstream.log" >&2
    fail "appstreamcli refuses $(basename "$metainfo")"
fi

# Each manual page reads without a warning from man and names every option --help names:
# a page made from older programs would miss the new ones.
for program in dorvane dorvane-cli dorvane-gauge-sim; do
    page="$root/usr/share/man/man1/$program.1.gz"
    if [ ! -f "$page" ]; then
        fail "no manual page for $program"
        continue
    fi
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err" | col -b)
    [ -s "$work/man.err" ] && fail "man warns about $program.1: $(cat "$work/man.err")"
    case "$program" in
    dorvane) help=$("$root/usr/bin/$program" --help --lang en) ;;
    *) help=$("$root/usr/bin/$program" --help) ;;
    esac
    for option in $(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        printf '%s\n' "$text" | grep -q -- "$option" ||
            fail "the manual page of $program does not name $option"
    done
done

# The documents the client's --help points to are in the package.
named=$("$root/usr/bin/dorvane-cli" --help | grep -o '/usr/share/doc/dorvane/[^ ,)]*')
[ -n "$named" ] || fail "dorvane-cli --help names no document under /usr/share/doc/dorvane"
for path in $named; do
    [ -f "$root$path" ] || fail "dorvane-cli --help names $path, which the package does not install"
done

[ "$failures" -eq 0 ]
