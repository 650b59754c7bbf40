# Writes OUTPUT, a C++ source defining FUNCTION (declared in HEADER) that
# returns the bytes of INPUT as a std::string_view. Run with cmake -P.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
set(lines "")
set(offset 0)
while(offset LESS length)
  string(SUBSTRING "${hex}" ${offset} 48 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," chunk "${chunk}")
  string(APPEND lines "    ${chunk}\n")
  math(EXPR offset "${offset} + 48")
endwhile()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} at build time: do not edit.\n"
"#include \"${HEADER}\"\n\n"
"namespace {\n"
"const char kText[] = {\n${lines}    0x00};\n"
"}  // namespace\n\n"
"std::string_view ${FUNCTION}() { return std::string_view(kText, sizeof(kText) - 1); }\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
