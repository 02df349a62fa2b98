# Shared helpers for Velmora's own targets: warnings as errors, sanitizers, tests.

# Qt's and other libraries' headers come through imported targets as system headers, so these warnings
# concern our code only.
function(velmora_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-error=deprecated-declarations
        -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast)
    # The C++ that Qt generates for a QML module (compiled QML, type registration) is Qt's code: it
    # shadows its own lambda parameters, so the wider set is switched off for it.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "/\\.rcc/qmlcache/|_qmltyperegistrations\\.cpp$")
    if(sources)
        set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES
            COMPILE_OPTIONS "-Wno-shadow;-Wno-old-style-cast;-Wno-overloaded-virtual;-Wno-non-virtual-dtor")
    endif()
    set_target_properties(${target} PROPERTIES VELMORA_OWN_CODE ON)
endfunction()

# Environment for every test of a sanitizer build (tests registered with add_test add it themselves):
# allocation stacks that go through the libraries (they have no frame pointers), deep enough for the
# suppressions to name their frames; started programs inherit it.
set(VELMORA_TEST_SANITIZER_ENV "")
if(VELMORA_SANITIZE)
    set(VELMORA_TEST_SANITIZER_ENV
        "ASAN_OPTIONS=fast_unwind_on_malloc=0:malloc_context_size=10"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1")
endif()

# velmora_add_test(NAME name SOURCES ... [LIBS ...] [ENV VAR=value ...] [LABELS ...] [TIMEOUT s])
# Qt Test executables, headless by default.
function(velmora_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    velmora_warnings(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test velmora_test_support ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;${VELMORA_TEST_SANITIZER_ENV};${T_ENV}")
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
