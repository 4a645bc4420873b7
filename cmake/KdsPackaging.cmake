# Debian packages by CPack: tarlon-kds (the display) and tarlon-kds-pos-sim
# (the simulator, for trials and training). scripts/package builds both into
# <build>/packages. Library dependencies come from dpkg-shlibdeps; what the
# display opens only at run time (QML modules, image plugins, fonts) is
# listed here by hand.
set(KDS_PACKAGE_MAINTAINER "KDS maintainers <maintainers@users.noreply.c-seed-cebd265e.example>"
    CACHE STRING "Maintainer named in the Debian packages")

# Packaging installs what is already built; it never builds every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(_pkg ${CMAKE_SOURCE_DIR}/packaging)
set(_gen ${CMAKE_BINARY_DIR}/packaging)
set(KDS_DEB_VERSION "${PROJECT_VERSION}-1")
# SOURCE_DATE_EPOCH, when set, makes the dates (and so the packages) reproducible.
string(TIMESTAMP KDS_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP KDS_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${_pkg}/tarlon-kds.metainfo.xml.in ${_gen}/tarlon-kds.metainfo.xml @ONLY)
configure_file(${_pkg}/changelog.in ${_gen}/changelog @ONLY)
# Debian keeps the changelog gzipped, without a timestamp in the header.
execute_process(COMMAND gzip -9nf ${_gen}/changelog RESULT_VARIABLE _gzip)
if(NOT _gzip EQUAL 0)
    message(FATAL_ERROR "gzip of the package changelog failed")
endif()

# The display.
install(TARGETS kds RUNTIME DESTINATION bin COMPONENT display)
install(FILES ${_pkg}/tarlon-kds.desktop DESTINATION share/applications COMPONENT display)
install(FILES ${_pkg}/tarlon-kds.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT display)
install(FILES ${_gen}/tarlon-kds.metainfo.xml DESTINATION share/metainfo COMPONENT display)
# Kiosk start, both off until the kiosk user enables one (README).
install(FILES ${_pkg}/tarlon-kds.service ${_pkg}/tarlon-kds@.service DESTINATION lib/systemd/user COMPONENT display)
install(FILES ${_pkg}/tarlon-kds-autostart.desktop DESTINATION share/tarlon-kds/autostart
    RENAME tarlon-kds.desktop COMPONENT display)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${_pkg}/copyright DESTINATION share/doc/tarlon-kds COMPONENT display)
install(FILES ${_gen}/changelog.gz DESTINATION share/doc/tarlon-kds RENAME changelog.Debian.gz COMPONENT display)
if(EXISTS ${CMAKE_SOURCE_DIR}/docs)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION share/doc/tarlon-kds/docs COMPONENT display)
endif()

# The simulator.
if(TARGET kds-pos-sim)
    install(TARGETS kds-pos-sim RUNTIME DESTINATION bin COMPONENT simulator)
    install(FILES ${CMAKE_SOURCE_DIR}/tools/pos-sim/README.md ${_pkg}/copyright
        DESTINATION share/doc/tarlon-kds-pos-sim COMPONENT simulator)
    install(FILES ${_gen}/changelog.gz DESTINATION share/doc/tarlon-kds-pos-sim RENAME changelog.Debian.gz
        COMPONENT simulator)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarlon-kds)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KDS_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KDS_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack names the build machine's architecture; a cross build (arm64 on an
# amd64 machine) is for the target's.
if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
        OUTPUT_VARIABLE KDS_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _arch)
    if(NOT _arch EQUAL 0 OR NOT KDS_DEB_ARCH)
        message(FATAL_ERROR "no Debian architecture for ${CMAKE_LIBRARY_ARCHITECTURE} (dpkg-architecture)")
    endif()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KDS_DEB_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL display)
if(TARGET kds-pos-sim)
    list(APPEND CPACK_COMPONENTS_ALL simulator)
endif()

set(CPACK_DEBIAN_DISPLAY_PACKAGE_NAME tarlon-kds)
set(CPACK_DEBIAN_DISPLAY_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, \
qml6-module-qtquick-window, qml6-module-qtquick-layouts, qml6-module-qtquick-controls, \
qml6-module-qtquick-templates, qt6-image-formats-plugins, libqt6sql6-sqlite, \
fonts-dejavu-core, fonts-noto-color-emoji, fonts-material-design-icons-iconfont")
# The alert sounds need a sound server in the kiosk session.
set(CPACK_DEBIAN_DISPLAY_PACKAGE_RECOMMENDS "avahi-daemon, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_DISPLAY_DESCRIPTION "kitchen display for restaurant kitchens
A full-screen kitchen display that replaces paper tickets. It finds the
venue's POS server on the local network (DNS-SD) or takes its address by
hand, signs a cook in with a PIN, binds the screen to kitchen stations and
shows their live tickets. Cooks move lines and tickets through the kitchen
statuses, acknowledge stops and cancellations, change many tickets at once
and open a dish's recipe. It keeps every ticket's times in a local
database, shows the speed of service on screen and prints it as a report
for the office. Texts in Uzbek, Russian and English.
.
Ships a systemd user unit and an autostart entry for kiosk use, both off
until enabled.")

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME tarlon-kds-pos-sim)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_RECOMMENDS avahi-daemon)
set(CPACK_DEBIAN_SIMULATOR_DESCRIPTION "POS server simulator for the kitchen display
A local HTTP and WebSocket server that speaks the kitchen display's
protocol, with a realistic kitchen, an order generator and fault switches,
for trying a display and training cooks before the venue's server exists.
It advertises itself by DNS-SD when avahi-daemon runs.")

include(CPack)
