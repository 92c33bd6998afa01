#!/usr/bin/env bash
# Checks of what Vantle installs: the desktop entry, the AppStream metadata, the manual pages,
# the bash completion, an install into a temporary prefix and the Debian package. Each check
# prints what is wrong and exits 1; a silent exit 0 is a pass.
#
#   check.sh desktop FILE.desktop
#   check.sh metainfo FILE.metainfo.xml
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
  grep -q '<screenshot type="default">' "$1" || fail "$1: no screenshot"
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
  dpkg-deb -x "$deb" "$dir/root" || fail "dpkg-deb -x failed"
  "$dir/root/usr/bin/vantle-cli" --version > /dev/null || fail "the packaged vantle-cli does not run"
}

case ${1:-} in
  desktop | metainfo | man | completion | install | package)
    check=$1
    shift
    "check_$check" "$@"
    ;;
  *) fail "unknown check '${1:-}'" ;;
esac
