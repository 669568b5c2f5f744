#!/usr/bin/env bash
# The Debian package as a user meets it: packed by cpack from the build folder,
# unpacked into a temporary root, and the tool run from there on a real photo
# with nothing but the install-base rule to find its data.
#   package_test.sh BUILD_DIR VERSION WITH_APP(0|1)
set -euo pipefail
build=$1
version=$2
with_app=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_file() { [[ -f $root/$1 ]] || fail "missing $1"; }

# Only reads the build tree: packs what the last build made.
arch=$(dpkg --print-architecture)
if ! (cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
deb=$work/out/brimfold_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
  echo "FAIL: no $(basename "$deb") in: $(ls "$work/out")" >&2
  exit 1
fi

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == brimfold ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == graphics ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Description) == *brimfold-cli* ]] || fail "Description: $(field Description)"
depends=$(field Depends)
needed=(hunspell-en-us libjpeg62-turbo libpng16 libcurl libhunspell libnettle libgumbo libstdc++6)
[[ $with_app == 1 ]] && needed+=(libqt6webenginecore6 libqt6webenginewidgets6 libqt6svg6)
for package in "${needed[@]}"; do
  [[ $depends == *"$package"* ]] || fail "Depends lacks $package: $depends"
done

# Debian's own checks: no error, no warning, every hardening flag in the programs,
# and no misspelt word in what the package says. The programs' own string tables are
# left out: the compiler packs short strings side by side there ("on" then "the"), so
# lintian finds words in them that no text of ours holds, and not the same in every build.
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 -I "$deb" >"$work/lintian.log" 2>&1 || true
  if grep -E '^(E|W): |hardening-|spelling-error-' "$work/lintian.log" | grep -v 'spelling-error-in-binary' \
    >"$work/lintian.found"; then
    fail "lintian: $(cat "$work/lintian.found")"
  fi
else
  echo "lintian is not installed; the package was not checked by it"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"

# The layout: programs in the install base, links on the PATH, data beside them.
[[ $(readlink "$root/usr/bin/brimfold-cli") == ../lib/brimfold/bin/brimfold-cli ]] ||
  fail "usr/bin/brimfold-cli is not the link into usr/lib/brimfold/bin"
[[ -x $root/usr/lib/brimfold/bin/brimfold-cli ]] || fail "no usr/lib/brimfold/bin/brimfold-cli"
[[ -d $root/usr/lib/brimfold/content/templates ]] || fail "no templates in usr/lib/brimfold"
expect_file usr/share/man/man1/brimfold-cli.1.gz
expect_file usr/share/bash-completion/completions/brimfold-cli
expect_file usr/share/doc/brimfold/copyright
expect_file usr/share/doc/brimfold/changelog.gz
if [[ $with_app == 1 ]]; then
  [[ -x $root/usr/bin/brimfold ]] || fail "no usr/bin/brimfold"
  expect_file usr/share/man/man1/brimfold.1.gz
  expect_file usr/share/applications/brimfold.desktop
  expect_file usr/share/mime/packages/brimfold.xml
  expect_file usr/share/icons/hicolor/scalable/apps/brimfold.svg
  for size in 16 22 24 32 48 64 128 256; do
    png=usr/share/icons/hicolor/${size}x${size}/apps/brimfold.png
    expect_file "$png"
    if [[ -f $root/$png ]]; then
      # Bytes 16..23 of a PNG are its width and height, big-endian.
      read -r -a b < <(od -An -tu1 -j16 -N8 "$root/$png")
      width=$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))
      height=$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))
      [[ $width == "$size" && $height == "$size" ]] || fail "$png is ${width}x${height}, not ${size}x${size}"
    fi
  done
fi

# cmake --install writes the same tree as the package.
DESTDIR=$work/installed cmake --install "$build" --prefix /usr >/dev/null
if ! diff <(cd "$root" && find . | sort) <(cd "$work/installed" && find . | sort) >"$work/trees.diff"; then
  fail "cmake --install and the package differ: $(cat "$work/trees.diff")"
fi

# The unpacked tool, as a user runs it: own home, no override of the install base.
unset BRIMFOLD_INSTALL XDG_DOCUMENTS_DIR XDG_PICTURES_DIR
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
export XDG_CACHE_HOME=$work/home/cache
mkdir -p "$HOME" "$work/photos" "$work/pages"
cli=$root/usr/bin/brimfold-cli
[[ $("$cli" --version) == "brimfold-cli $version" ]] || fail "--version: $("$cli" --version)"
if [[ $with_app == 1 ]]; then
  app_version=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/brimfold" --version 2>/dev/null) || true
  [[ $app_version == "Brimfold $version" ]] || fail "brimfold --version: $app_version"
fi

convert -size 640x480 gradient:navy-gold "$work/photos/lamp.jpg"
page=$work/pages/shop.htm
if "$cli" --no new -o "$page" "$work/photos/lamp.jpg" >"$work/new.out" 2>"$work/new.err"; then
  images=$("$cli" images "$page")
  [[ $images == lamp.jpg$'\t'*$'\t'UI* ]] || fail "the page does not show lamp.jpg first: $images"
else
  fail "new with the default template: $(cat "$work/new.err")"
fi
[[ -f $page ]] || fail "no page written"

# Every command and option of the tool is in its manual page.
manual=$(zcat "$root/usr/share/man/man1/brimfold-cli.1.gz")
while IFS= read -r form; do
  name=$(sed -E 's/^([a-z-]+( [a-z]+)?)( [^a-z].*)?$/\1/' <<<"$form")
  [[ $manual == *"\\fB${name//-/\\-}\\fR"* || $manual == *"\\fB$name\\fR"* ]] || fail "manual lacks $name"
  while read -r option; do
    dashes=${option%%[a-z]*}
    [[ $manual == *"${dashes//-/\\-}${option#"$dashes"}"* ]] || fail "manual lacks $option of $name"
  done < <(grep -oE -- '--?[a-z][a-z-]*' <<<"${form#"$name"}")
done < <("$cli" --help | sed -n '/^commands:/,$ s/^  //p')
for section in NAME SYNOPSIS COMMANDS '"EXIT STATUS"' ENVIRONMENT FILES; do
  [[ $manual == *".SH $section"* ]] || fail "manual lacks the section $section"
done
manuals=("$root/usr/share/man/man1/brimfold-cli.1.gz")
if [[ $with_app == 1 ]]; then
  app_manual=$(zcat "$root/usr/share/man/man1/brimfold.1.gz")
  [[ $app_manual == *"\\fB\\-\\-screenshot <file>\\fR"* ]] || fail "brimfold(1) lacks --screenshot"
  [[ $app_manual == *".SH FILES"* ]] || fail "brimfold(1) lacks FILES"
  manuals+=("$root/usr/share/man/man1/brimfold.1.gz")
fi
if command -v groff >/dev/null; then
  for m in "${manuals[@]}"; do
    warnings=$(zcat "$m" | groff -man -ww -z -Tutf8 2>&1)
    [[ -z $warnings ]] || fail "$(basename "$m"): $warnings"
  done
fi

# Completion: commands, a group's second words, options, option values,
# bookmark names, picture names and page files.
printf 'secret\n' | "$cli" bookmarks add myspace --server ftp.example.com --user me --password-stdin \
  --server-folder /www --web-folder https://www.example.com >/dev/null 2>"$work/bookmark.err" ||
  fail "bookmarks add: $(cat "$work/bookmark.err")"
touch "$work/pages/notes.txt" "$work/pages/other.HTML"
complete_line() {
  (cd "$work/pages" && bash -c '
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _brimfold_cli
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' _ "$root/usr/share/bash-completion/completions/brimfold-cli" "$cli" "$@")
}
check_completion() {
  local expected=$1
  shift
  local got
  got=$(complete_line "$@" | tr '\n' ' ')
  [[ $got == "$expected" ]] || fail "completing '$*': got '$got', expected '$expected'"
}
check_completion "bookmarks " boo
check_completion "add address " ad
check_completion "default " bookmarks d
check_completion "--template --thumbnails " new --t
check_completion "myspace " publish shop.htm --bookmark ""
check_completion "myspace " --yes ls ""
check_completion "bottom left right top " modify shop.htm lamp.jpg --rotate ""
check_completion "bottom left right top " modify shop.htm lamp.jpg --rotate = ""
check_completion "lamp.jpg " remove shop.htm ""
check_completion "other.HTML shop.htm shop/ " thumbnails on ""
check_completion "DefaultTemplate " settings get DefaultT
# The photo types the programs read, not other files; the templates by the names --template takes.
touch "$work/pages/phone.HEIC" "$work/pages/tablet.avif" "$work/pages/web.webp" "$work/pages/old.gif" \
  "$work/pages/scan.tif" "$work/pages/notes.txt"
check_completion "old.gif phone.HEIC scan.tif shop/ tablet.avif web.webp " add shop.htm ""
check_completion "classic/gallery.htm classic/itemlist.htm classic/letter.htm " new --template cl
check_completion "default.htm " new --template = de

# The desktop entry and the AppStream data, where the validators are installed.
if [[ $with_app == 1 ]]; then
  desktop=$root/usr/share/applications/brimfold.desktop
  grep -qx 'Exec=brimfold %f' "$desktop" || fail "the desktop entry does not start brimfold with %f"
  grep -qx 'MimeType=text/x-brimfold-page;' "$desktop" || fail "the desktop entry does not open Brimfold pages alone"
  grep -qx 'Icon=brimfold' "$desktop" || fail "the desktop entry does not name the installed icon"
  metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
  grep -q '<launchable type="desktop-id">brimfold.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch brimfold.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
  grep -q '<image type="source">[^<]*/screenshot.png</image>' "$metainfo" || fail "the metainfo shows no screenshot"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
  else
    echo "desktop-file-validate is not installed; the desktop entry was not validated"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
  else
    echo "appstreamcli is not installed; the metainfo was not validated"
  fi
fi

# The page type, in a MIME and application database of the system's types, ours and a
# browser's: a Brimfold page is ours and opens in Brimfold; a plain web page stays
# text/html, whose default program is still the browser.
if [[ $with_app == 1 ]] && command -v update-mime-database >/dev/null && command -v gio >/dev/null &&
  command -v update-desktop-database >/dev/null && command -v xdg-mime >/dev/null &&
  command -v mimetype >/dev/null; then
  share=$work/share
  mkdir -p "$share/mime/packages" "$share/applications"
  cp /usr/share/mime/packages/freedesktop.org.xml "$root/usr/share/mime/packages/brimfold.xml" "$share/mime/packages/"
  cp "$desktop" "$share/applications/"
  printf '[Desktop Entry]\nType=Application\nName=Browser\nExec=browser %%U\nMimeType=text/html;\n' \
    >"$share/applications/browser.desktop"
  XDG_DATA_DIRS=$share update-mime-database "$share/mime" && update-desktop-database "$share/applications" ||
    fail "the MIME or desktop database could not be built"
  printf '<!DOCTYPE html>\n<html><head><title>Plain</title></head><body><p>A page</p></body></html>\n' \
    >"$work/pages/plain.html"
  type_of() { XDG_DATA_HOME=$share XDG_DATA_DIRS=$share gio info -a standard::content-type "$1" 2>/dev/null |
    sed -n 's/^ *standard::content-type: //p'; }
  # xdg-mime outside a desktop session (a bare window manager) reads the databases as every desktop does.
  outside_session() { env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_HOME=$share XDG_DATA_DIRS=$share \
    XDG_CONFIG_HOME=$work/no-config XDG_CONFIG_DIRS=$work/no-config xdg-mime query "$@" 2>/dev/null; }
  default_of() { outside_session default "$1"; }
  filetype_of() { outside_session filetype "$1"; }
  cp "$page" "$work/pages/shop.html"
  for brimfold_page in "$page" "$work/pages/shop.html"; do
    [[ $(type_of "$brimfold_page") == text/x-brimfold-page ]] || fail "gio: $brimfold_page is $(type_of "$brimfold_page")"
    [[ $(filetype_of "$brimfold_page") == text/x-brimfold-page ]] ||
      fail "xdg-mime: $brimfold_page is $(filetype_of "$brimfold_page")"
  done
  [[ $(type_of "$work/pages/plain.html") == text/html ]] || fail "gio: a plain page is $(type_of "$work/pages/plain.html")"
  [[ $(filetype_of "$work/pages/plain.html") == text/html ]] ||
    fail "xdg-mime: a plain page is $(filetype_of "$work/pages/plain.html")"
  [[ $(default_of text/x-brimfold-page) == brimfold.desktop ]] || fail "Brimfold pages open in $(default_of text/x-brimfold-page)"
  [[ $(default_of text/html) == browser.desktop ]] || fail "web pages open in $(default_of text/html)"
else
  echo "the MIME tools are not installed; the page type was not checked"
fi

[[ $failures -eq 0 ]] || exit 1
echo "package $(basename "$deb") checked"
