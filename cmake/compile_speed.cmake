# What keeps a cold build short: precompiled headers shared between targets, and the target that
# builds only the deliverables and the benchmarks (scripts/bench builds the optimised tree with it).
#
# Precompiled headers: four donors (tests and libraries, each with and without Qt) precompile the
# standard library, Qt and the test framework once; every test and every library of three or more
# C++ sources reuses the donor that matches its kind. GCC takes a precompiled header only when the
# flags that shape code (-fPIC or -fPIE, sanitizers, optimisation) and the macros the headers read
# match, and CMake makes a mismatch an error (-Winvalid-pch), so donors are made of their users' kind
# with Qt's own definitions and options, and a target that compiles with options or definitions of
# another library (pkg-config's -pthread, for one) compiles without them. Code that does not link Qt
# gets no Qt headers; code that does gets them (pch_qt.h), Qt's keyword macros off as in every source.
# Only the sanitizer build uses them: optimised, GCC 12 reports its known false array-bounds warnings
# inside the standard library when that comes precompiled, and clang (the fuzz build) is not GCC. The
# optimised build, which scripts/test also builds whole, compiles every source without them.
if(DURVEL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(pch_default ON)
else()
    set(pch_default OFF)
endif()
option(DURVEL_PCH "Reuse precompiled standard, Qt and test framework headers" ${pch_default})
if(DURVEL_PCH)
    # pkg-config hands some libraries' users -pthread, which defines _REENTRANT; every target compiles
    # with it, so that one header serves them all (glibc has no use for the macro).
    add_compile_options(-pthread)
endif()

set(DURVEL_PCH_STD <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <deque>
    <filesystem> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
    <thread> <unordered_map> <utility> <variant> <vector>)
set(DURVEL_PCH_QT ${CMAKE_CURRENT_LIST_DIR}/pch_qt.h)
set(DURVEL_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# Whether the target compiles against Qt, through what it links and what those pass on: TRUE,
# FALSE, or OTHER when a library brings compile options or definitions of its own (not Qt's or
# GoogleTest's). `own` reads the target's own links, else only what it passes on to its users.
function(durvel_links_qt target own out)
    get_property(known GLOBAL PROPERTY DURVEL_LINKS_QT_${target}_${own} SET)
    if(known)
        get_property(result GLOBAL PROPERTY DURVEL_LINKS_QT_${target}_${own})
        set(${out} ${result} PARENT_SCOPE)
        return()
    endif()
    set_property(GLOBAL PROPERTY DURVEL_LINKS_QT_${target}_${own} FALSE)
    set(result FALSE)
    set(libs "")
    if(own)
        get_target_property(libs ${target} LINK_LIBRARIES)
    else()
        get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(lib IN LISTS libs)
        if(lib MATCHES "^Qt6::")
            if(NOT result STREQUAL "OTHER")
                set(result TRUE)
            endif()
            continue()
        endif()
        # $<LINK_ONLY:...> passes on no compile settings; imported targets of other folders are not
        # visible here.
        if(NOT lib OR lib MATCHES "\\$<" OR NOT TARGET ${lib} OR lib MATCHES "^GTest::")
            continue()
        endif()
        get_target_property(imported ${lib} IMPORTED)
        if(imported)
            get_target_property(options ${lib} INTERFACE_COMPILE_OPTIONS)
            get_target_property(definitions ${lib} INTERFACE_COMPILE_DEFINITIONS)
            if(options OR definitions)
                set(result OTHER)
                break()
            endif()
        else()
            durvel_links_qt(${lib} FALSE sub)
            if(sub STREQUAL "OTHER")
                set(result OTHER)
                break()
            elseif(sub)
                set(result TRUE)
            endif()
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY DURVEL_LINKS_QT_${target}_${own} ${result})
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# A donor: a target of the given kind whose only work is the precompiled header.
function(durvel_pch_donor name kind qt headers)
    set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    if(kind STREQUAL "EXECUTABLE")
        file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
        add_executable(${name} EXCLUDE_FROM_ALL ${source})
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
    else()
        file(CONFIGURE OUTPUT ${source} CONTENT "// Precompiled headers only.\n")
        add_library(${name} STATIC EXCLUDE_FROM_ALL ${source})
    endif()
    if(qt)
        find_package(Qt6 REQUIRED COMPONENTS Widgets)
        # The include folders only: Qt's targets would define QT_WIDGETS_LIB and the like, which every
        # user would then have to define alike.
        target_include_directories(${name} SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
        target_link_libraries(${name} PRIVATE $<TARGET_FILE:Qt6::Core>)
        # What every user of Qt defines and compiles with alike (QT_CORE_LIB, QT_NO_DEBUG when
        # optimised, -fPIC).
        target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_DEFINITIONS>)
        target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_OPTIONS>)
    endif()
    if(headers MATCHES "gtest")
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# Gives every test and every library of three or more C++ sources the precompiled headers of its
# kind. Run once at the end of the configure.
function(durvel_use_precompiled_headers)
    if(NOT DURVEL_PCH)
        return()
    endif()
    durvel_collect_targets(${CMAKE_SOURCE_DIR} targets)
    get_property(tests GLOBAL PROPERTY DURVEL_TESTS)
    set(donors "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
           OR target MATCHES "_fuzz$")
            continue()
        endif()
        get_target_property(pch ${target} PRECOMPILE_HEADERS)
        get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(pch OR reuse)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        # The headers are C++ ones: a target with C sources compiles without them.
        if(sources MATCHES "\\.c(;|$)")
            continue()
        endif()
        list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
        list(LENGTH sources count)
        durvel_links_qt(${target} TRUE qt)
        if(qt STREQUAL "OTHER")
            continue()
        endif()
        if(target IN_LIST tests)
            set(donor durvel_pch_test)
            set(headers ${DURVEL_PCH_STD} ${DURVEL_PCH_TEST})
            set(kind EXECUTABLE)
        elseif(type MATCHES "LIBRARY$" AND count GREATER_EQUAL 3)
            set(donor durvel_pch_library)
            set(headers ${DURVEL_PCH_STD})
            set(kind LIBRARY)
        else()
            continue()
        endif()
        if(qt)
            string(APPEND donor _qt)
            list(APPEND headers ${DURVEL_PCH_QT})
        endif()
        if(NOT donor IN_LIST donors)
            durvel_pch_donor(${donor} ${kind} ${qt} "${headers}")
            list(APPEND donors ${donor})
        endif()
        target_precompile_headers(${target} REUSE_FROM ${donor})
        # A source whose own names meet the C library's once the standard headers come first (the
        # schedule colour `alarm` beside unistd.h's alarm()) compiles without them.
        get_target_property(dir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            if(source MATCHES "setup/core/src/record_tables\\.cpp$|^src/record_tables\\.cpp$")
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
                set_source_files_properties(${source} DIRECTORY ${dir} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endforeach()
    endforeach()
endfunction()

# The deliverables (programs, shared libraries and the data files the build makes, in the module
# folder) and the benchmarks, without the tests and what only they use.
function(durvel_add_programs_target)
    durvel_collect_targets(${CMAKE_SOURCE_DIR} targets)
    get_property(tests GLOBAL PROPERTY DURVEL_TESTS)
    set(programs "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(dir ${target} SOURCE_DIR)
        if(target IN_LIST tests OR target MATCHES "test|_fuzz$|^durvel_(thread_tests|fuzz_targets|pch_)"
           OR dir MATCHES "/tests(/|$)")
            continue()
        endif()
        get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
        set(out "")
        if(NOT type STREQUAL "UTILITY")
            get_target_property(out ${target} RUNTIME_OUTPUT_DIRECTORY)
        endif()
        if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|UTILITY)$" AND NOT excluded
           AND NOT out MATCHES "/tests$")
            list(APPEND programs ${target})
        endif()
    endforeach()
    add_custom_target(durvel_programs)
    add_dependencies(durvel_programs ${programs})
endfunction()
