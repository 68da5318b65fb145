# The landmark aligner's trained tables, embedded into engine_face at build
# time as a generated string literal (see README.md for how they are made).
# Included from Engine/face/CMakeLists.txt after engine_face is defined.
add_executable(lm_embed_tables "${CMAKE_CURRENT_LIST_DIR}/embed_tables.cpp")
set(LM_TABLES_FILE "${CMAKE_CURRENT_LIST_DIR}/aligner_tables.lmt")
set(LM_TABLES_INC "${CMAKE_CURRENT_BINARY_DIR}/generated/aligner/aligner_tables.inc")
add_custom_command(
  OUTPUT "${LM_TABLES_INC}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/aligner"
  COMMAND lm_embed_tables "${LM_TABLES_FILE}" "${LM_TABLES_INC}"
  DEPENDS "${LM_TABLES_FILE}" lm_embed_tables
  COMMENT "Embedding the landmark aligner tables"
  VERBATIM)
target_sources(engine_face PRIVATE "${LM_TABLES_INC}")
target_include_directories(engine_face PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated/aligner")
