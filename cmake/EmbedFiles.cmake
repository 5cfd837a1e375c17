# Embeds data files in a program as byte arrays.
#
#   dm_embed_files(<out-var> ROOT <dir> NAMESPACE <ns> FUNCTION <name>
#                  HEADER <include> FILES <abs-path>...)
#
# generates a source that defines `std::span<const <ns>::EmbeddedFile> <ns>::<name>()`
# with one {path relative to ROOT, bytes} entry per file in path order; the
# header named by HEADER declares EmbeddedFile and the function. The path of
# the generated source is stored in <out-var>. Run as a script (-P) it writes
# that source.

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" files "${FILES}")
  list(SORT files)
  set(arrays "")
  set(table "")
  set(index 0)
  foreach(path ${files})
    file(RELATIVE_PATH rel "${ROOT}" "${path}")
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){20})" "\\1\n" bytes "${bytes}")
    # The closing zero keeps an empty file legal C++ and is not counted.
    string(APPEND arrays "const unsigned char kData${index}[] = {\n${bytes}0x00};\n")
    string(APPEND table "      {\"${rel}\", {reinterpret_cast<const char*>(kData${index}), ${size}}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  set(src "// Generated at build time; do not edit.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\nnamespace {\n${arrays}}  // namespace\n\n")
  string(APPEND src "std::span<const EmbeddedFile> ${FUNCTION}() {\n  static const EmbeddedFile kFiles[] = {\n${table}  };\n  return kFiles;\n}\n\n}  // namespace ${NAMESPACE}\n")
  file(WRITE "${OUT}.tmp" "${src}")
  file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}.tmp")
  return()
endif()

set(DM_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(dm_embed_files out)
  cmake_parse_arguments(A "" "ROOT;NAMESPACE;FUNCTION;HEADER" "FILES" ${ARGN})
  set(cpp "${CMAKE_CURRENT_BINARY_DIR}/${A_FUNCTION}.cpp")
  list(SORT A_FILES)
  list(JOIN A_FILES "|" arg)
  add_custom_command(
    OUTPUT "${cpp}"
    COMMAND ${CMAKE_COMMAND} "-DOUT=${cpp}" "-DFILES=${arg}" "-DROOT=${A_ROOT}"
            "-DNAMESPACE=${A_NAMESPACE}" "-DFUNCTION=${A_FUNCTION}" "-DHEADER=${A_HEADER}"
            -P "${DM_EMBED_SCRIPT}"
    DEPENDS ${A_FILES} "${DM_EMBED_SCRIPT}"
    COMMENT "Embedding ${A_FUNCTION}"
    VERBATIM)
  set(${out} "${cpp}" PARENT_SCOPE)
endfunction()
