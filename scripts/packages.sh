# shellcheck shell=bash
# Sourced by the set-up scripts: installs the Debian packages a step needs.
# The package lists at the end are read by the scripts that source this file.
# shellcheck disable=SC2034

# ensure_packages PACKAGE...: installs whichever of them are missing, or
# says which could not be installed and exits.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "Installing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "error: missing Debian packages: ${missing[*]} (run as root, or install them)" >&2
      exit 1
    fi
  fi
  local log
  log=$(mktemp -t vesk-apt.XXXXXX)
  if ! { "${sudo[@]}" apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
           --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "error: could not install Debian packages: ${missing[*]} (log: $log)" >&2
    exit 1
  fi
  rm -f "$log"
}

# What configuring and building the suite and the reference tool needs.
BUILD_PACKAGES=(cmake ninja-build g++ libgtest-dev nlohmann-json3-dev)
# What the test command needs on top: benchmarks, the fuzzer's compiler,
# Debian's check of the .deb.
TEST_PACKAGES=(libbenchmark-dev clang libclang-rt-14-dev lintian)
# What the Windows build and its run under Wine need; its archive is packed
# with zip.
WINDOWS_PACKAGES=(cmake ninja-build googletest nlohmann-json3-dev g++-mingw-w64-x86-64-posix wine64
  zip unzip)
