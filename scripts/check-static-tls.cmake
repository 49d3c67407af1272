# Fails when a shared library or module of the build reaches thread-local storage through
# __tls_get_addr (a DTPMOD or TLS descriptor relocation): every module's thread storage is static, for
# the reason the top CMakeLists.txt gives. Run by CTest: cmake -DREADELF=... -DFOLDERS=a;b -P this.
if(NOT READELF OR NOT FOLDERS)
    message(FATAL_ERROR "READELF and FOLDERS are required")
endif()
set(libs)
foreach(folder IN LISTS FOLDERS)
    file(GLOB found ${folder}/*.so)
    list(APPEND libs ${found})
endforeach()
if(NOT libs)
    message(FATAL_ERROR "no shared libraries in ${FOLDERS}")
endif()
find_program(GREP grep REQUIRED)
set(dynamic)
foreach(lib IN LISTS libs)
    # grep picks the relocations out: a sanitizer build's module has a million lines of them, which a
    # CMake regular expression takes minutes to walk.
    execute_process(COMMAND ${READELF} --relocs --wide ${lib}
                    COMMAND ${GREP} -E -c "DTPMOD|TLSDESC"
                    OUTPUT_VARIABLE found RESULTS_VARIABLE rcs)
    list(GET rcs 0 read_rc)
    list(GET rcs 1 grep_rc)
    # grep answers 0 with matches, 1 without; anything else is a failure of its own.
    if(NOT read_rc EQUAL 0 OR grep_rc GREATER 1)
        message(FATAL_ERROR "${READELF} or ${GREP} failed on ${lib}")
    endif()
    if(grep_rc EQUAL 0)
        list(APPEND dynamic ${lib})
    endif()
endforeach()
list(LENGTH libs checked)
if(dynamic)
    list(JOIN dynamic "\n  " named)
    message(FATAL_ERROR "dynamic thread-local storage in:\n  ${named}")
endif()
message(STATUS "${checked} shared libraries, all with static thread-local storage")
