# distancia_strict_warnings(target): the project's warning set, as errors,
# on a target of the project's own code (never on GoogleTest or the system).
# The set is the same for both compilers; only the names differ where clang
# splits a warning up: GCC's -Wshadow also covers a constructor parameter
# and a lambda's local that shadow, which clang keeps under -Wshadow-all
# (along with a member that hides a base class's member).
function(distancia_strict_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wconversion -Wsign-conversion
    $<IF:$<CXX_COMPILER_ID:Clang>,-Wshadow-all,-Wshadow> -Werror)
endfunction()
