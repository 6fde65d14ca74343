# Writes a C++ source holding the bytes of Lua chunks, so that they ship inside the executable.
# cmake -DOUTPUT=<file.cpp> -DCHUNKS=<symbol>=<path>[;...] -P embed_chunks.cmake
set(text "// Made at build time from the Lua sources; edit those instead.\n#include \"lua/lua_embedded_chunks.h\"\n")
foreach(entry IN LISTS CHUNKS)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 symbol)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # One trailing zero keeps the array non-empty; it is not counted.
  string(APPEND text "\nconst unsigned char ${symbol}[] = {${bytes}0x00};\nconst unsigned int ${symbol}_size = ${size};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
configure_file("${OUTPUT}.tmp" "${OUTPUT}" COPYONLY)
