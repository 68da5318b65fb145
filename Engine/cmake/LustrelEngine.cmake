# How an engine library is declared, and how data files are built into one.

# lustrel_engine_library(<target> SOURCES <files...> [PUBLIC <targets...>] [PRIVATE <targets...>])
# One Qt-free static library from the folder that declares it. The folder's
# include/ holds its public face (what callers outside the library include);
# the folder itself holds the sources and the private headers. A second target,
# <target>_internal, reaches the private headers as well: only the engine's
# tests, the model trainers, face_tool and the benchmarks link it.
function(lustrel_engine_library target)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${target} STATIC ${L_SOURCES})
  target_include_directories(${target}
    PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
    PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  add_library(${target}_internal INTERFACE)
  target_include_directories(${target}_internal INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${target}_internal INTERFACE ${target} ${L_PRIVATE})
endfunction()

# lustrel_embed_data(<target> INPUT <file> NAME <stem> [OFFSET <n>] [SIZE <n>] [STRING])
# Builds bytes of INPUT into <target>: at build time they are written to
# generated/<stem>.inc in the target's build folder (on its include path), as a
# list of hex bytes to include inside an array initialiser, or with STRING as a
# string literal (for files of megabytes). OFFSET and SIZE take a slice (the
# build fails when the file is shorter); without them the whole file. Replacing
# the file needs no code change.
function(lustrel_embed_data target)
  cmake_parse_arguments(E "STRING" "INPUT;NAME;OFFSET;SIZE" "" ${ARGN})
  if(NOT DEFINED E_OFFSET)
    set(E_OFFSET 0)
  endif()
  if(NOT DEFINED E_SIZE)
    set(E_SIZE -1)
  endif()
  set(form bytes)
  if(E_STRING)
    set(form string)
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/generated/${E_NAME}.inc")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
    COMMAND lustrel_embed_data "${E_INPUT}" "${out}" ${E_OFFSET} ${E_SIZE} ${form}
    DEPENDS "${E_INPUT}" lustrel_embed_data
    COMMENT "Embedding ${E_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated")
endfunction()
