# Compiler flags shared by every target.
# Results must be bit-identical on every machine: no FMA contraction, no fast-math,
# no host-specific instruction sets.
add_compile_options(-ffp-contract=off -fno-fast-math)
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(LUSTREL_SANITIZE AND LUSTREL_TSAN)
  message(FATAL_ERROR "LUSTREL_SANITIZE and LUSTREL_TSAN cannot be combined")
endif()
# Sanitizer builds check behaviour, not speed: -O1 with line tables only
# compiles much faster than the release flags and still gives readable stacks.
if(LUSTREL_SANITIZE OR LUSTREL_TSAN)
  add_compile_options(-O1 -g1)
endif()
if(LUSTREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()
if(LUSTREL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
