# Writes a C++ source holding the given files as byte arrays, so the
# translations travel inside the program. Run with -P:
#   -DOUT=<file.cpp> -DFILES=<path|path|...>
string(REPLACE "|" ";" files "${FILES}")
list(SORT files)
set(body "// Generated from the translations folder; do not edit.\n#include \"internal/i18n/embedded.h\"\n\nnamespace i18n {\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(path ${files})
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  # A trailing zero keeps empty files legal C++.
  string(APPEND body "const unsigned char kFile${index}[] = {\n${bytes}0x00};\n\n")
  string(APPEND table "    {\"${name}\", {reinterpret_cast<const char*>(kFile${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nstd::span<const EmbeddedFile> EmbeddedTranslations() {\n  static const EmbeddedFile kFiles[] = {\n${table}  };\n  return kFiles;\n}\n\n}  // namespace i18n\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
