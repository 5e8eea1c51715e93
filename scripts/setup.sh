# Sourced by the build scripts: installs the Debian packages the build
# needs when any is missing (apt-get update once, then install).
morvex_packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsuitesparse-dev qt6-base-dev xvfb xauth clang libclang-rt-14-dev ccache ghostscript adwaita-icon-theme liboctave-dev default-jdk-headless texlive-latex-base latex2html libgcab-dev cabextract xdg-utils)

morvex_missing=()
for p in "${morvex_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    morvex_missing+=("$p")
  fi
done
if ((${#morvex_missing[@]})); then
  echo "Installing: ${morvex_missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${morvex_missing[@]}"
fi

morvex_configure() {
  local build_dir=$1
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
}
