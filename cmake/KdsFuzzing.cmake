# The fuzzing build: libFuzzer from Debian's clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer. Every library of ours is compiled with coverage
# feedback so the fuzzers see inside it; Qt and Avahi stay uninstrumented.
# Undefined behaviour aborts at once, so the fuzzer keeps the input. Q_ASSERT
# (also Qt's inline ones, such as an index out of range) stays on.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KDS_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ (scripts/build-fuzz)")
endif()

set(KDS_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(${KDS_SANITIZE} -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -g)
add_link_options(${KDS_SANITIZE})
add_compile_definitions(QT_FORCE_ASSERTS)
