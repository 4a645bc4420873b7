# Cross-builds for arm64 (Raspberry Pi 4/5 and other 64-bit ARM boxes) on
# an amd64 Debian 12 with multiarch: the arm64 libraries sit beside the
# build machine's own in /usr/lib/aarch64-linux-gnu, so no sysroot is needed.
# Qt's code generators (moc, rcc, qmlcachegen, ...) run from the build
# machine's Qt of the same version. scripts/package --arch arm64 uses it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
    OUTPUT_VARIABLE _kds_build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT _kds_build_multiarch)
    set(_kds_build_multiarch x86_64-linux-gnu)
endif()
set(QT_HOST_PATH /usr CACHE PATH "Prefix of the build machine's Qt")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${_kds_build_multiarch}/cmake CACHE PATH "CMake packages of the build machine's Qt")

# Test programs run through qemu; with binfmt registered they would run
# anyway, but ctest then says what it runs them with.
find_program(KDS_QEMU_AARCH64 qemu-aarch64-static)
if(KDS_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KDS_QEMU_AARCH64})
endif()

# The build machine's programs, the target's libraries and headers.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
