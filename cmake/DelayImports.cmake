# Delay-load import libraries for the setup program.
#
# The program usually sits in a downloads folder, beside whatever else was
# downloaded. The system's loader resolves a program's imports, and the
# imports of those libraries, before the program's first instruction, and a
# file beside the program named like one of them (version.dll, which the
# window library imports, for one) would be taken. With the window, shell
# and registry libraries bound at their first call instead, the program
# restricts the library search to the system folder before any of them is
# loaded, and everything they bring in comes from there too.
#
# ky_delay_imports(TARGET dll...) links TARGET against delay-load versions
# of the listed libraries: they sit in a folder searched before the
# toolchain's own, under the regular names, so every -l<dll> of the link
# takes them. Code linked into TARGET must call these functions through
# their import stubs, not through __imp_ pointers (the stubs are what the
# delay-load helper rebinds): build it with DECLSPEC_IMPORT defined empty.
find_program(KY_NM NAMES i686-w64-mingw32-nm REQUIRED)
find_program(KY_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
set(KY_DELAY_DIR ${CMAKE_BINARY_DIR}/delayimp)

function(ky_delay_imports target)
  set(outs)
  foreach(dll IN LISTS ARGN)
    find_library(KY_IMPORTLIB_${dll} NAMES ${dll} REQUIRED NO_CACHE)
    set(out ${KY_DELAY_DIR}/lib${dll}.a)
    if(NOT TARGET ky_delay_${dll})
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KY_DELAY_DIR}
        COMMAND ${CMAKE_SOURCE_DIR}/cmake/make-delay-lib ${KY_NM} ${KY_DLLTOOL}
                ${KY_IMPORTLIB_${dll}} ${dll}.dll ${out}
        DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make-delay-lib ${KY_IMPORTLIB_${dll}}
        COMMENT "Delay-load import library for ${dll}.dll"
        VERBATIM)
      add_custom_target(ky_delay_${dll} DEPENDS ${out})
    endif()
    add_dependencies(${target} ky_delay_${dll})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${out})
  endforeach()
  target_link_options(${target} PRIVATE -L${KY_DELAY_DIR})
  target_link_libraries(${target} PRIVATE ${ARGN} delayimp)
endfunction()

# Builds TARGETs' own code to call imported functions through their stubs.
function(ky_calls_through_stubs)
  foreach(target IN LISTS ARGN)
    target_compile_definitions(${target} PRIVATE DECLSPEC_IMPORT=)
  endforeach()
endfunction()
