# Shared by the entry scripts: installs what a fresh Debian machine lacks, and builds one build.

# qemu-user runs the i386 tests where the kernel runs no 32-bit programs.
veltrum_packages=(cmake ninja-build g++ g++-multilib googletest libgtest-dev libbenchmark-dev
                  clang-format clang-tidy clang libclang-rt-14-dev qemu-user)

# apt-get update runs once, and only when a package is missing, so a ready machine starts fast.
ensure_packages() {
    local missing=()
    for package in "${veltrum_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q && "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

# configure_build NAME [cmake options...]: the build lives in build/NAME.
configure_build() {
    local name=$1
    shift
    cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
}

# configure_and_build NAME [cmake options...]: configures build/NAME and builds all of it.
configure_and_build() {
    configure_build "$@" && cmake --build "build/$1"
}
