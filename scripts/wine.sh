# shellcheck shell=bash
# Sourced by the scripts that build for Windows and run the result under
# Wine: the target libraries' prefix, and a Wine server with a booted prefix.

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
export WINEDLLOVERRIDES=mscoree,mshtml=  # no Mono or Gecko install prompts

# ensure_windows_deps DEPS TOOLCHAIN: target libraries, built once into a
# prefix of their own: GoogleTest (without GoogleMock, which the kit does not
# use) from the Debian source package, and the
# header-only JSON package staged so that its CMake package resolves to
# headers inside the prefix rather than to the build machine's /usr/include.
ensure_windows_deps() {
  local deps=$1 toolchain=$2
  [ -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ] &&
    [ -f "$deps/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ] && return 0
  echo "Building GoogleTest for Windows into $deps"
  cmake -S /usr/src/googletest -B "$deps/.build/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVESK_WINDOWS_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$deps/.build/googletest"
  cmake --install "$deps/.build/googletest" >/dev/null

  mkdir -p "$deps/include" "$deps/share/cmake"
  rm -rf "$deps/include/nlohmann" "$deps/share/cmake/nlohmann_json"
  cp -r /usr/include/nlohmann "$deps/include/"
  cp -r /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
}

# start_wine PREFIX: a Wine server that outlives every test, and a booted
# prefix. Booting starts Wine's background services; started by a test
# instead, they would inherit its output pipes and hold them open, and
# CTest, which reads a test's output to the end, would wait for them. The
# caller stops it with stop_wine (on EXIT).
start_wine() {
  export WINEPREFIX=$1
  stop_wine  # one left over from an interrupted run would refuse a second
  mkdir -p "$WINEPREFIX"
  setsid "$WINESERVER" -p </dev/null >/dev/null 2>&1
  # Without address randomisation, as cmake/wine-run runs every test.
  setarch "$(uname -m)" --addr-no-randomize "$WINE" wineboot </dev/null >/dev/null 2>&1
  # The first programs of a freshly booted prefix can meet Wine's services
  # still starting; the tests start once a program has run there cleanly.
  local attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    setarch "$(uname -m)" --addr-no-randomize "$WINE" cmd /c exit 0 </dev/null >/dev/null 2>&1 &&
      return 0
    echo "Wine prefix not ready yet (attempt $attempt)"
    sleep 1
  done
}

stop_wine() {
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w 2>/dev/null || true
}
