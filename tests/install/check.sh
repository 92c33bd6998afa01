#!/usr/bin/env bash
# Checks of what Vantle installs: the desktop entry, the AppStream metadata, the manual pages,
# the bash completion, an install into a temporary prefix and the Debian package. Each check
# prints what is wrong and exits 1; a silent exit 0 is a pass.
#
#   check.sh desktop FILE.desktop
#   check.sh metainfo FILE.metainfo.xml
#   check.sh mime PACKAGE.xml FILE.desktop   (the MIME package of PE images)
#   check.sh man CLI PAGE...                 (CLI: vantle-cli, whose commands the pages list)
#   check.sh completion CLI COMPLETION_FILE
#   check.sh install BUILD_DIR EXPECTED_FILES
#   check.sh package BUILD_DIR EXPECTED_FILES
set -uo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

# A temporary folder for the check, removed when the script ends however it ends.
tmp=''
make_temp() {
  tmp=$(mktemp -d) || fail "mktemp"
  trap 'rm -rf "$tmp"' EXIT
}

# The expected list without its comments, each path under the given prefix, sorted.
expected_files() { grep -v -e '^#' -e '^$' "$1" | sed "s|^|$2|" | LC_ALL=C sort; }

# The commands that `vantle-cli --help` lists.
cli_commands() {
  "$1" --help | awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on && /^  [^ ]/ { print $1 }'
}

# Runs a validator that must print nothing at all (hints and warnings count as failures).
quiet() {
  local out
  out=$("$@" 2>&1) || fail "$* exited with status $?: $out"
  [ -z "$out" ] || fail "$*: $out"
}

check_desktop() {
  local file=$1
  quiet desktop-file-validate "$file"
  grep -qx 'Exec=vantle %f' "$file" || fail "$file: no 'Exec=vantle %f'"
  local type
  for type in application/x-msdownload application/x-ms-dos-executable \
              application/vnd.microsoft.portable-executable application/x-dosexec; do
    grep -q "^MimeType=.*$type;" "$file" || fail "$file: $type missing from MimeType"
  done
}

check_metainfo() {
  local out
  out=$(appstreamcli validate --no-net --no-color "$1" 2>&1) || fail "appstreamcli validate: $out"
  grep -q '<project_license>MIT</project_license>' "$1" || fail "$1: no project_license MIT"
  # Screenshots come with a home page the build names; the first is the default one.
  if grep -q '<screenshots>' "$1"; then
    grep -q '<screenshot type="default">' "$1" || fail "$1: no default screenshot"
  fi
  ! grep -qi 'example\.' "$1" || fail "$1: names a made-up address"
}

# The MIME package, installed in a temporary data home: every kind of PE image gets the type
# the desktop entry lists, by its name or by its "MZ"; other files keep theirs.
check_mime() {
  local package=$1 desktop=$2 type=application/vnd.microsoft.portable-executable name got
  make_temp
  mkdir -p "$tmp/data/mime/packages" "$tmp/files"
  cp "$package" "$tmp/data/mime/packages/" || fail "cannot copy $package"
  update-mime-database "$tmp/data/mime" > /dev/null 2>&1 || fail "update-mime-database failed"
  grep -q "^MimeType=.*$type;" "$desktop" || fail "$desktop: $type missing from MimeType"
  for name in a.dll b.sys c.efi d.ocx e.cpl f.scr g.drv h.mui APP.DLL no-extension; do
    printf 'MZ\x90\x00' > "$tmp/files/$name"
  done
  printf 'plain text\n' > "$tmp/files/notes.txt"
  # The desktop's own query: GNOME's goes through GIO, which reads the shared MIME database.
  query() { XDG_DATA_HOME="$tmp/data" XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$1"; }
  for name in a.dll b.sys c.efi d.ocx e.cpl f.scr g.drv h.mui APP.DLL no-extension; do
    got=$(query "$tmp/files/$name")
    [ "$got" = "$type" ] || fail "xdg-mime query filetype $name: got '$got', want '$type'"
  done
  got=$(query "$tmp/files/notes.txt")
  [ "$got" = text/plain ] || fail "xdg-mime query filetype notes.txt: got '$got'"
}

check_man() {
  local cli=$1 page out err command
  shift
  for page in "$@"; do
    err=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$err" ] || fail "man --warnings -l $page: $err"
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
    [ -n "$out" ] || fail "$page renders empty"
    if [[ $page == *vantle-cli.1* ]]; then
      for command in $(cli_commands "$cli"); do
        grep -q "^       $command" <<<"$out" || fail "$page: command '$command' of --help is missing"
      done
    fi
  done
}

# Completes the words given (the last one being completed) and prints the candidates sorted.
complete_words() {
  local setup=$1
  shift
  bash --norc --noprofile -c '
    eval "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _vantle_cli "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' complete "$setup" "$@"
}

check_completion() {
  local cli=$1 script=$2 dir setup got want commands
  make_temp
  dir=$tmp
  mkdir -p "$dir/bin" "$dir/files"
  ln -s "$(realpath "$cli")" "$dir/bin/vantle-cli"
  touch "$dir/files/app.exe" "$dir/files/apple.dll" "$dir/files/other.sys"
  commands=$(cli_commands "$cli" | LC_ALL=C sort)
  [ -n "$commands" ] || fail "vantle-cli --help lists no commands"

  local -a setups=("source '$script'")
  if [ -r /usr/share/bash-completion/bash_completion ]; then
    setups+=("source /usr/share/bash-completion/bash_completion; source '$script'")
  fi
  for setup in "${setups[@]}"; do
    setup="cd '$dir/files'; PATH='$dir/bin':\$PATH; $setup"
    got=$(complete_words "$setup" vantle-cli '')
    [ "$got" = "$commands" ] || fail "[$setup] commands: got '$got', want '$commands'"
    got=$(complete_words "$setup" vantle-cli --enc)
    [[ $got == --encoding* ]] || fail "[$setup] --enc: got '$got'"
    got=$(complete_words "$setup" vantle-cli --encoding '')
    want=$'gbk\nutf8'
    [ "$got" = "$want" ] || fail "[$setup] --encoding values: got '$got'"
    got=$(complete_words "$setup" vantle-cli --line-ending crlf report ap)
    want=$'app.exe\napple.dll'
    [ "$got" = "$want" ] || fail "[$setup] file names: got '$got'"
  done
}

# Compares a list of installed files with the expected one.
compare_files() {
  local what=$1 got=$2 want=$3 diff
  diff=$(diff <(echo "$want") <(echo "$got")) ||
    fail "$what differs from the expected files ('<' missing, '>' not expected):"$'\n'"$diff"
}

check_install() {
  local build=$1 list=$2 dir got
  make_temp
  dir=$tmp
  env -u DESTDIR cmake --install "$build" --prefix "$dir/prefix" > /dev/null || fail "cmake --install failed"
  got=$(cd "$dir/prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
  compare_files "the install into a temporary prefix" "$got" "$(expected_files "$list" '')"
  "$dir/prefix/bin/vantle-cli" --version > /dev/null || fail "the installed vantle-cli does not run"
}

check_package() {
  local build=$1 list=$2 dir deb got depends
  make_temp
  dir=$tmp
  cpack --config "$build/CPackConfig.cmake" -B "$dir" > "$dir/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$dir/cpack.log")"
  deb=$(ls "$dir"/vantle_*.deb 2>/dev/null) || fail "cpack made no vantle_*.deb"
  got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort)
  compare_files "dpkg-deb -c $(basename "$deb")" "$got" "$(expected_files "$list" 'usr/')"
  # The dependencies come from the binaries: the Qt and C++ libraries they link.
  depends=$(dpkg-deb -f "$deb" Depends)
  for package in libc6 libstdc++6 libqt6core6 libqt6widgets6 qt6-qpa-plugins; do
    [[ $depends == *"$package"* ]] || fail "Depends lacks $package: $depends"
  done
  # The maintainer is the project, with no made-up address; no home page is made up either.
  local maintainer
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  [[ $maintainer == "The Vantle authors"* ]] || fail "Maintainer: $maintainer"
  ! dpkg-deb -f "$deb" Maintainer Homepage | grep -qi 'example\.' || fail "the package names a made-up address"
  dpkg-deb -x "$deb" "$dir/root" || fail "dpkg-deb -x failed"
  grep -qx 'License: MIT' "$dir/root/usr/share/doc/vantle/copyright" || fail "copyright: no 'License: MIT'"
  grep -qx 'Copyright: 2026 The Vantle authors' "$dir/root/usr/share/doc/vantle/copyright" ||
    fail "copyright: no 'Copyright: 2026 The Vantle authors'"
  "$dir/root/usr/bin/vantle-cli" --version > /dev/null || fail "the packaged vantle-cli does not run"
}

case ${1:-} in
  desktop | metainfo | mime | man | completion | install | package)
    check=$1
    shift
    "check_$check" "$@"
    ;;
  *) fail "unknown check '${1:-}'" ;;
esac
