# Writes bytes [OFFSET, OFFSET + SIZE) of INPUT as a comma-separated list of
# hex bytes into OUTPUT, to be included inside an array initialiser.
# Usage: cmake -DINPUT=... -DOUTPUT=... -DOFFSET=... -DSIZE=... -P embed_slice.cmake
foreach(var INPUT OUTPUT OFFSET SIZE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_slice.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "embed_slice.cmake: ${INPUT} does not exist")
endif()
file(SIZE "${INPUT}" input_size)
math(EXPR slice_end "${OFFSET} + ${SIZE}")
if(input_size LESS slice_end)
  message(FATAL_ERROR "embed_slice.cmake: ${INPUT} has ${input_size} bytes, needs at least ${slice_end}")
endif()
file(READ "${INPUT}" hex OFFSET ${OFFSET} LIMIT ${SIZE} HEX)
# Sixteen bytes per line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" hex "${hex}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} at build time; do not edit.\n${hex}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
