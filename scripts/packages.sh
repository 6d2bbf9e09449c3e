# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the other scripts: installs the Debian packages that are missing.

zelvet_build_packages=(cmake g++ qt6-base-dev libqscintilla2-qt6-dev libglib2.0-dev libxcb1-dev pkg-config)
zelvet_test_packages=(xvfb xauth xdotool xclip dbus dbus-x11 at-spi2-core python3-pyatspi
                      desktop-file-utils appstream clang)
zelvet_bench_packages=(libbenchmark-dev kwrite)
zelvet_package_packages=(dpkg-dev debhelper lintian)

ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "Missing Debian packages: ${missing[*]}" >&2
            echo "Install them as root (apt-get install ${missing[*]}) and run this again." >&2
            exit 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
