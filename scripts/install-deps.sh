#!/usr/bin/env bash
# Installs the Debian 12 packages Vantle needs to build, test and run, but only those
# that are missing. Safe to run again and again; does nothing when all are present.
set -euo pipefail

# One package a line, so that additions merge cleanly.
packages=(
  # building
  g++
  cmake
  ninja-build
  make
  qt6-base-dev
  qt6-base-dev-tools
  libgl-dev
  # digests, PKCS#7/CMS and X.509 of the signature and fingerprint views
  libssl-dev
  # the toolkit's own texts in Chinese (standard buttons, file dialog)
  qt6-translations-l10n
  # the JSON form: RapidJSON's streaming writer (headers only)
  rapidjson-dev
  # the JSON schema test
  python3-jsonschema
  # vantle-dask-scan and its test (dask-scheduler, dask-worker)
  python3-distributed
  # the dialogs' and the report's CJK font
  fonts-noto-cjk
  # tests, benchmarks, fuzzing, the timings of the notes
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang
  libclang-rt-14-dev
  hyperfine
  # references the signature and hash tests compare with: the import, Rich and checksum
  # definitions, and the signing tool that signs the test images (with openssl's certificates)
  python3-pefile
  osslsigncode
  openssl
  # the export benchmark's peers on the same file: objdump -p, llvm-readobj --coff-exports
  binutils
  # images linked in the tests, and the reference their relocations, TLS and load
  # configuration are compared with (llvm-readobj)
  lld
  llvm
  # digests (OpenSSL's libcrypto)
  libssl-dev
  # the .NET header's comparison: assemblies compiled in the tests, their metadata printed by
  # monodis
  mono-mcs
  mono-utils
  # checks of what is installed: desktop entry, AppStream data, manual pages, completion
  desktop-file-utils
  appstream
  # the window manager tests: a virtual X server, a window manager, xprop and xwininfo
  xvfb
  openbox
  x11-utils
  # the MIME package's test: xdg-mime, and GIO's reading of the shared MIME database
  xdg-utils
  libglib2.0-bin
  shared-mime-info
  man-db
  bash-completion
  # the Debian package (make package): dpkg-shlibdeps, and `file`, which CPack uses to find
  # the binaries
  dpkg-dev
  file
  # scripts/render-icons.sh: the icon's PNG sizes from its SVG
  librsvg2-bin
  # the scan benchmark's peer run per file: readpe -f json (bench/compare-scan.sh)
  pev
  # resources: wrestool, whose .ico files the exported icon groups are compared with, and
  # whose listing the resource benchmark sets beside ours
  icoutils
)

# Real files the tests read (signed boot loaders and the like): Debian packages downloaded with
# apt-get download and unpacked with dpkg-deb -x into the sample cache, never installed. One
# package a line; the tests find the unpacked files under $VANTLE_SAMPLES/<package>/.
sample_packages=(
  # Authenticode signatures with RFC 3161 time stamps as real signers write them
  shim-signed
  grub-efi-amd64-signed
  fwupd-amd64-signed
)
samples="${VANTLE_SAMPLES:-$HOME/.cache/vantle/samples}"

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

samples_missing=()
for p in "${sample_packages[@]}"; do
  [ -f "$samples/$p/.unpacked" ] || samples_missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ] && [ ${#samples_missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
elif [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: need root (or sudo) to install: ${missing[*]}" >&2
  exit 1
else
  sudo=()  # downloading the samples needs no root
fi
export DEBIAN_FRONTEND=noninteractive

# Runs apt-get with the arguments given. A fresh machine often runs its own updates right after
# boot; while another program holds the package manager's lock, this waits for it (and says
# so) instead of failing, for up to half an hour. Any other failure ends the script at once.
apt_get() {
  local log waited=0 status
  log=$(mktemp)
  while :; do
    status=0
    "${sudo[@]}" apt-get "$@" 2>"$log" || status=$?
    if [ "$status" -ne 0 ] && [ "$waited" -lt 1800 ] &&
       grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' "$log"; then
      if [ "$waited" -eq 0 ]; then
        echo "install-deps: another program is using the package manager (automatic updates?);" \
             "waiting for it to finish..."
      elif [ $((waited % 60)) -eq 0 ]; then
        echo "install-deps: still waiting for the package manager ($((waited / 60)) min)"
      fi
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    cat "$log" >&2
    rm -f "$log"
    return "$status"
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The sample packages: downloaded into a temporary folder (apt-get download writes into the
# current one), unpacked into their own folder of the cache, which is marked complete last, so an
# interrupted run is simply done again.
if [ ${#samples_missing[@]} -gt 0 ]; then
  echo "install-deps: fetching the sample files of ${samples_missing[*]} into $samples"
  mkdir -p "$samples"
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  if ! (cd "$download" && apt-get download "${samples_missing[@]}" >/dev/null 2>&1); then
    # The package lists may be missing or old on a machine that needed nothing installed.
    apt_get update -qq
    (cd "$download" && apt_get download "${samples_missing[@]}")
  fi
  for p in "${samples_missing[@]}"; do
    deb=$(ls "$download"/"${p}"_*.deb)
    rm -rf "${samples:?}/$p"
    mkdir -p "$samples/$p"
    dpkg-deb -x "$deb" "$samples/$p"
    cp "$deb" "$samples/$p/"
    touch "$samples/$p/.unpacked"
  done
fi
