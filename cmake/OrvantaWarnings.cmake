# The project's warnings, on all of its own code. They are errors only where ORVANTA_WERROR is on:
# scripts/build and CI turn it on; a packager's build, with other flags or a newer compiler, must
# not fail on a warning nobody has seen yet.
option(ORVANTA_WERROR "Treat the project's compiler warnings as errors" OFF)

function(orvanta_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2
    $<$<BOOL:${ORVANTA_WERROR}>:-Werror>)
endfunction()
