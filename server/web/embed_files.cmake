# Writes OUTPUT, a C++ fragment holding each of FILES (a ;-list) as a byte
# array kWebFile_<name> (every character of the file name that is not a
# letter or digit as _) with its size kWebFile_<name>_size, so that the
# server carries its page and needs no file at run time.
# Usage: cmake -DOUTPUT=... -DFILES=a;b -P embed_files.cmake
set(out "// Generated from server/web by embed_files.cmake; do not edit.\n")
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  string(MAKE_C_IDENTIFIER ${name} id)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND out "constexpr unsigned char kWebFile_${id}[] = {\n${bytes}0};\n")
  string(APPEND out "constexpr size_t kWebFile_${id}_size = ${size};\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "${out}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
