# Installs the Debian packages the build needs when any is missing.
# Sourced by test.sh and run.sh.
BUBBLE_PACKAGES=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  rapidjson-dev libsqlite3-dev libchipmunk-dev libcurl4-openssl-dev
  libstb-dev libpugixml-dev openjdk-17-jdk-headless
  clang libclang-rt-14-dev
)

bubble_install_deps() {
  local missing=()
  local p
  for p in "${BUBBLE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# bubble_build [CMAKE_OPTION...] [-- BUILD_OPTION...]: configures build/ and builds.
bubble_build() {
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  local configure=() build=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do configure+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  build=("$@")
  cmake -S . -B build -DWERROR="$werror" "${configure[@]}" >/dev/null
  cmake --build build -j"$(nproc)" "${build[@]}"
}

# Everything again with clang under AddressSanitizer and UndefinedBehaviorSanitizer, with
# the fuzz targets, into build-san/ (the gcc build above is the one that checks warnings).
bubble_build_sanitized() {
  CC=clang CXX=clang++ cmake -S . -B build-san -DFUZZ=ON -DBUILD_BENCH=OFF >/dev/null
  cmake --build build-san -j"$(nproc)"
}
