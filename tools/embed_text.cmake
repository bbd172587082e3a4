# Writes OUTPUT, a C++ source that holds each INPUTS file as a string named
# by NAMES ("|" between items). Run as:
#   cmake -DINPUTS=a|b -DNAMES=x|y -DOUTPUT=out.cpp -P embed_text.cmake
string(REPLACE "|" ";" INPUTS "${INPUTS}")
string(REPLACE "|" ";" NAMES "${NAMES}")
file(WRITE ${OUTPUT} "// Generated from the files in data/reference; do not edit.\nnamespace kolvard {\n")
list(LENGTH INPUTS count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET INPUTS ${i} input)
  list(GET NAMES ${i} name)
  file(READ ${input} content)
  file(APPEND ${OUTPUT} "extern const char* const ${name};\nconst char* const ${name} = R\"kolvard(${content})kolvard\";\n")
endforeach()
file(APPEND ${OUTPUT} "}  // namespace kolvard\n")
