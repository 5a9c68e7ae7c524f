#!/usr/bin/env bash
# Checks of the installed program and of the Debian package, run by CTest:
#   check_install.sh CHECK BUILD_DIR VERSION
# CHECK is one of
#   layout     install into a temporary root (DESTDIR, prefix /usr): every file in its place, the host
#              manifests naming the installed bridge, and `vorkey-cli --version`, `vorkey --version` run
#              from there
#   desktop    desktop-file-validate on the installed menu entry
#   appstream  appstreamcli validate on the installed AppStream metadata
#   manpages   the installed manual pages format without warnings
#   package    CPack builds the .deb; lintian reports no error on it; unpacked into a temporary root
#              (dpkg -x), its vorkey-cli and vorkey answer --version
# A check whose tool is missing ends with 77, which CTest reports as skipped, and says which tool.
set -euo pipefail
check="$1" build="$2" version="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

need() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "skipped: $1 is not installed (package $2; scripts/install-deps installs it)"
        exit 77
    fi
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

install_tree() {
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "cmake --install"; }
}

run_versions() { # ROOT: the programs under ROOT/usr answer --version with the project's version
    local root="$1" out
    out="$("$root/usr/bin/vorkey-cli" --version)" || fail "vorkey-cli --version exited with $?"
    [ "$out" = "vorkey-cli $version" ] || fail "vorkey-cli --version printed \"$out\""
    out="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$root/usr/bin/vorkey" --version)" ||
        fail "vorkey --version exited with $?"
    [ "$out" = "vorkey $version" ] || fail "vorkey --version printed \"$out\""
    echo "from $root: vorkey-cli $version, vorkey $version"
}

start_until() { # ROOT HOME CONFIG COMMAND...: runs ROOT/usr/bin/vorkey offscreen until COMMAND succeeds
    local root="$1" home="$2" config="$3" pid i
    shift 3
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen VORKEY_HOME="$home" XDG_CONFIG_HOME="$config" \
        XDG_RUNTIME_DIR="$work/run" "$root/usr/bin/vorkey" >"$work/vorkey.log" 2>&1 &
    pid=$!
    for i in $(seq 300); do
        "$@" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
}

first_start() { # ROOT: the first start of ROOT/usr/bin/vorkey lays out a home from ROOT/usr/share/vorkey
    local root="$1" share="$1/usr/share/vorkey" home="$work/home" config="$work/config"
    # Markers only the installed files have: a home laid out from the copies compiled into the program
    # would lack them.
    echo "<!-- installed copy -->" >>"$share/vorkey_help.html"
    echo "installed copy" >"$share/extension/installed-copy.txt"
    mkdir -p "$config/chromium" "$work/run"
    chmod 700 "$work/run"
    # The home and the manifest are made before the new-user dialog opens; then the program is ended.
    start_until "$root" "$home" "$config" test -f "$config/chromium/NativeMessagingHosts/com.brenmar.vorkey.json"
    cmp -s "$share/vorkey_help.html" "$home/vorkey_help.html" ||
        { cat "$work/vorkey.log"; fail "the first start did not lay out the home from $share"; }
    cmp -s "$share/Language/Korean.ini" "$home/Language/Korean.ini" || fail "the home's Korean.ini differs"
    cmp -s "$share/extension/installed-copy.txt" "$home/browser-extension/installed-copy.txt" ||
        fail "the home's browser extension is not the installed one"
    grep -q "\"path\": \"$root/usr/libexec/vorkey/vorkey-bridge\"" \
        "$config/chromium/NativeMessagingHosts/com.brenmar.vorkey.json" || fail "the user's manifest names another bridge"
    echo "the first start laid out its home from $share and named $root/usr/libexec/vorkey/vorkey-bridge"

    # An upgrade: the package brings a new help page and a new English file, and the user had edited
    # the English file. The next start takes the new help page and keeps the user's English file.
    echo "<!-- newer version -->" >>"$share/vorkey_help.html"
    echo "; newer version" >>"$share/Language/English.ini"
    echo "; the user's own line" >>"$home/Language/English.ini"
    cp "$home/Language/English.ini" "$work/users-english.ini"
    start_until "$root" "$home" "$config" cmp -s "$share/vorkey_help.html" "$home/vorkey_help.html"
    cmp -s "$share/vorkey_help.html" "$home/vorkey_help.html" ||
        { cat "$work/vorkey.log"; fail "the start after an upgrade kept the old help page"; }
    cmp -s "$work/users-english.ini" "$home/Language/English.ini" || fail "the user's English.ini was replaced"
    echo "after an upgrade the home took the new help page and kept the user's own English.ini"
}

case "$check" in
layout)
    install_tree
    root="$work/root"
    for file in usr/bin/vorkey usr/bin/vorkey-cli usr/libexec/vorkey/vorkey-bridge \
        usr/share/vorkey/Language/English.ini usr/share/vorkey/Language/Korean.ini \
        usr/share/vorkey/bar1.gif usr/share/vorkey/bar2.gif usr/share/vorkey/bar3.gif \
        usr/share/vorkey/vorkey_help.html usr/share/vorkey/extension/manifest.json \
        usr/share/applications/vorkey.desktop usr/share/metainfo/com.brenmar.vorkey.metainfo.xml \
        usr/share/icons/hicolor/scalable/apps/vorkey.svg \
        usr/share/man/man1/vorkey.1.gz usr/share/man/man1/vorkey-cli.1.gz \
        usr/share/doc/vorkey/copyright usr/share/doc/vorkey/changelog.gz; do
        [ -f "$root/$file" ] || fail "$file is not installed"
    done
    for size in 16 22 24 32 48 64 128 256; do
        icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/vorkey.png"
        [ -f "$icon" ] || fail "the ${size}x${size} icon is not installed"
        # The PNG header's width and height (big-endian, bytes 16 to 23).
        dims="$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')"
        [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
    done
    [ -x "$root/usr/libexec/vorkey/vorkey-bridge" ] || fail "the bridge is not executable"
    # The Firefox add-on package: the extension's scripts as in the source folder, under our add-on ID.
    xpi="$root/usr/share/vorkey/firefox/vorkey@brenmar.com.xpi"
    [ -f "$xpi" ] || fail "the Firefox add-on package is not installed"
    python3 - "$xpi" "$(dirname "$0")/../../browser/extension" <<'PY' || fail "the Firefox add-on package is not the extension"
import json, sys, zipfile
xpi, source = zipfile.ZipFile(sys.argv[1]), sys.argv[2]
manifest = json.loads(xpi.read("manifest.json"))
assert manifest["browser_specific_settings"]["gecko"]["id"] == "vorkey@brenmar.com", manifest
for name in ("background.js", "content.js"):
    with open(f"{source}/{name}", "rb") as f:
        assert xpi.read(name) == f.read(), name
PY
    # Every file of the extension's source folder is installed with the same bytes.
    source_dir="$(dirname "$0")/../../browser/extension"
    (cd "$source_dir" && find . -type f ! -path '*/.*') | while read -r file; do
        cmp -s "$source_dir/$file" "$root/usr/share/vorkey/extension/$file" || fail "extension file $file differs"
    done
    for manifest in etc/chromium/native-messaging-hosts etc/opt/chrome/native-messaging-hosts \
        usr/lib/mozilla/native-messaging-hosts; do
        file="$root/$manifest/com.brenmar.vorkey.json"
        [ -f "$file" ] || fail "$manifest/com.brenmar.vorkey.json is not installed"
        grep -q '"path": "/usr/libexec/vorkey/vorkey-bridge"' "$file" || fail "$file names another bridge"
        grep -q '"name": "com.brenmar.vorkey"' "$file" || fail "$file names another host"
    done
    grep -q '"allowed_origins"' "$root/etc/chromium/native-messaging-hosts/com.brenmar.vorkey.json" ||
        fail "the Chromium manifest allows no origin"
    run_versions "$root"
    # An install into a prefix of one's own leaves the browsers' system folders alone.
    cmake --install "$build" --prefix "$work/own" >"$work/own.log" 2>&1 || { cat "$work/own.log"; fail "install --prefix"; }
    [ -z "$(find "$work/own" -name com.brenmar.vorkey.json)" ] || fail "an install into a folder wrote host manifests"
    [ -x "$work/own/bin/vorkey-cli" ] || fail "an install into a folder has no vorkey-cli"
    ;;
desktop)
    need desktop-file-validate desktop-file-utils
    install_tree
    file="$work/root/usr/share/applications/vorkey.desktop"
    desktop-file-validate "$file" || fail "desktop-file-validate"
    for key in 'Name=' 'GenericName=' 'GenericName\[ko\]=' 'Comment=' 'Comment\[ko\]=' \
        'Categories=Utility;Security;' 'StartupWMClass=Vorkey' 'Exec=vorkey' 'Icon=vorkey'; do
        grep -q "^$key" "$file" || fail "vorkey.desktop has no line $key"
    done
    echo "vorkey.desktop is valid"
    ;;
appstream)
    need appstreamcli appstream
    install_tree
    appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.brenmar.vorkey.metainfo.xml" ||
        fail "appstreamcli validate"
    grep -q "<release version=\"$version\"" "$work/root/usr/share/metainfo/com.brenmar.vorkey.metainfo.xml" ||
        fail "the metadata names another release than $version"
    ;;
manpages)
    need groff groff-base
    install_tree
    for page in vorkey vorkey-cli; do
        warnings="$(zcat "$work/root/usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)"
        [ -z "$warnings" ] || fail "$page(1): $warnings"
        zcat "$work/root/usr/share/man/man1/$page.1.gz" | grep -q "Vorkey $version" || fail "$page(1) has another version"
    done
    echo "the manual pages format cleanly"
    ;;
package)
    need cpack cmake
    need dpkg-deb dpkg
    need dpkg-shlibdeps dpkg-dev
    need lintian lintian
    (cd "$build" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack"; }
    deb="$(ls "$work/cpack"/vorkey_*.deb)"
    echo "package: $(basename "$deb")"
    depends="$(dpkg-deb -f "$deb" Depends)"
    for lib in libqt6widgets6 libc6 qt6-qpa-plugins; do
        [[ "$depends" == *"$lib"* ]] || fail "the dependencies lack $lib: $depends"
    done
    # lintian as root needs --allow-root. Its tags go to the log; an error fails the check, and so
    # does a lintian that could not run at all.
    status=0
    lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || status=$?
    cat "$work/lintian.log"
    if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
    [ "$status" -eq 0 ] || fail "lintian ended with $status"
    dpkg-deb -c "$deb" >"$work/contents"
    for manifest in etc/chromium etc/opt/chrome usr/lib/mozilla; do
        grep -q " \./$manifest/native-messaging-hosts/com.brenmar.vorkey.json\$" "$work/contents" ||
            fail "the package lacks $manifest/native-messaging-hosts/com.brenmar.vorkey.json"
    done
    grep -q ' \./usr/share/vorkey/firefox/vorkey@brenmar\.com\.xpi$' "$work/contents" ||
        fail "the package lacks the Firefox add-on package"
    dpkg-deb -I "$deb" conffiles | grep -q '^/etc/chromium/native-messaging-hosts/com.brenmar.vorkey.json$' ||
        fail "the host manifests in /etc are not conffiles"
    dpkg -x "$deb" "$work/unpacked"
    run_versions "$work/unpacked"
    first_start "$work/unpacked"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
