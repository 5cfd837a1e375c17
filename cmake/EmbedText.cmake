# Run as `cmake -DIN=<file> -DOUT=<source> -DNAME=<symbol> -P EmbedText.cmake`: writes a C++ source
# that holds the file's bytes as `extern const char NAME[]` (NUL-terminated) and `NAME_SIZE`.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN} at build time.\n#include <cstddef>\n"
  "extern const char ${NAME}[] = {${bytes}'\\0'};\n"
  "extern const size_t ${NAME}_SIZE = ${size};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
