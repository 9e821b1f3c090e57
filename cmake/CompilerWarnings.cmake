# Warnings for the project's own targets; third-party headers come in as system headers.
function(ov_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Woverloaded-virtual)
  # A switch over an enumeration without default names every value: adding a value finds each
  # place that must handle it.
  target_compile_options(${target} PRIVATE -Werror=switch)
  if(MINGW AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 warns inside libstdc++'s own string concatenation at -O2 (GCC bug 105329).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
