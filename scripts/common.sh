# Shared by scripts/run and scripts/test: install what is missing, configure, build.
# Sourced, not run.

velmora_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

velmora_install_dependencies() {
  local missing=()
  local package
  while read -r package; do
    [ -n "$package" ] || continue
    case "$package" in \#*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done < "$velmora_root/scripts/deps"
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "Installing ${#missing[@]} missing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "These packages are missing and sudo is not available to install them: ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# velmora_build BUILD_DIR [cmake options...]
velmora_build() {
  local build_dir="$1"
  shift
  cmake -S "$velmora_root" -B "$build_dir" -G Ninja "$@" >/dev/null
  cmake --build "$build_dir" --parallel "$(nproc)"
}
