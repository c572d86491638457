# Shared set-up of scripts/run and scripts/test: installs the Debian packages
# the build and the tests need when any is missing, then configures and builds
# a release build in build/. Sourced, not run.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
configure_options=(-DCMAKE_BUILD_TYPE=Release)

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libvorbis-dev
  libgtest-dev libbenchmark-dev
  xvfb openbox libx11-dev libxtst-dev libpng-dev  # openbox: fullscreen in the window tests
  dpkg-dev file desktop-file-utils appstream groff-base libxml2-utils  # the .deb and its checks (xmllint: the display mode's settings)
  lintian devscripts gdb  # lintian, hardening-check, and gdb finding the debug symbols
)

install_missing_packages() {
  local missing=() package
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  ((${#missing[@]} == 0)) && return 0
  echo "Installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_targets() {
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" "${configure_options[@]}"
  cmake --build "$build" -j"$(nproc)" "$@"
}
