# distancia_strict_warnings(target): the project's warning set, as errors,
# on a target of the project's own code (never on GoogleTest or the system).
function(distancia_strict_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Werror)
endfunction()
