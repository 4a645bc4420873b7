# While several people work in one tree a test may be declared before its
# source exists: skipped locally, an error in CI.
function(kds_sources_exist out name)
    set(${out} TRUE PARENT_SCOPE)
    foreach(_src IN LISTS ARGN)
        if(NOT IS_ABSOLUTE ${_src})
            set(_src ${CMAKE_CURRENT_SOURCE_DIR}/${_src})
        endif()
        if(NOT EXISTS ${_src})
            if(DEFINED ENV{CI})
                message(FATAL_ERROR "test ${name}: missing source ${_src}")
            endif()
            message(WARNING "test ${name} skipped: missing source ${_src}")
            set(${out} FALSE PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# kds_add_test(<name> SOURCES ... [LIBS ...] [LABEL unit|integration|qml|e2e] [TIMEOUT s]
#              [NOT_EMULATED <why>])
# Every test runs under the offscreen platform unless it sets its own.
# NOT_EMULATED keeps a test out of the runs under emulation of a cross
# build: Debian 12's qemu-user (7.2) cannot start child processes for Qt
# (its clone() lacks CLONE_PIDFD, which Qt's process start relies on).
function(kds_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;NOT_EMULATED" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    kds_sources_exist(_ok ${name} ${ARG_SOURCES} ${ARG_MAIN})
    if(NOT _ok)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test kds_testsupport ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    # In a cross build the unit and integration tests are the ones run under
    # emulation, labelled with the Debian architecture (KdsPackaging.cmake):
    # scripts/test-arm64 runs ctest -L arm64.
    set(_labels ${ARG_LABEL})
    if(CMAKE_CROSSCOMPILING AND KDS_DEB_ARCH AND ARG_LABEL MATCHES "^(unit|integration)$")
        if(ARG_NOT_EMULATED)
            message(STATUS "${name} is not run under emulation: ${ARG_NOT_EMULATED}")
        else()
            list(APPEND _labels ${KDS_DEB_ARCH})
        endif()
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${_labels}"
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KDS_SOURCE_DIR=${CMAKE_SOURCE_DIR};KDS_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# kds_add_qml_test(<name> [MAIN main.cpp] [LIBS ...]): runs every tst_*.qml in the
# calling folder with Qt Quick Test, over a fresh container and a temporary
# preference store (QmlTestEnvironment). A folder may give its own MAIN with a
# setup class of its own.
function(kds_add_qml_test name)
    cmake_parse_arguments(ARG "" "MAIN;TIMEOUT" "LIBS" ${ARGN})
    if(NOT ARG_MAIN)
        set(ARG_MAIN ${CMAKE_SOURCE_DIR}/tests/support/qml_test_main.cpp)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 180)
    endif()
    kds_sources_exist(_ok ${name} ${ARG_SOURCES} ${ARG_MAIN})
    if(NOT _ok)
        return()
    endif()
    add_executable(${name} ${ARG_MAIN})
    target_link_libraries(${name} PRIVATE kds_qmltestsupport Qt6::QuickTest ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE
        QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}" KDS_QML_TEST_NAME=${name})
    add_test(NAME ${name} COMMAND ${name} -import ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES
        LABELS qml
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_CONTROLS_STYLE=Basic;KDS_SOURCE_DIR=${CMAKE_SOURCE_DIR};KDS_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
