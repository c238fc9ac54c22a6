# Writes a C++ source that holds files as byte arrays, for the parts of the program that must
# carry a file without reading it at run time.
#   cmake -DOUT=file.cpp -DDIR=folder -DNAMES=a.jpg,b.jpg -DHEADER=report/report_pictures.h
#         -DFUNCTION=report_pictures -P embed_files.cmake
# The source defines `std::span<const EmbeddedFile> FUNCTION()` in namespace wd, the files in the
# order named; HEADER declares it and EmbeddedFile.
foreach(var OUT DIR NAMES HEADER FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_files: ${var} is not set")
  endif()
endforeach()
string(REPLACE "," ";" names "${NAMES}")

set(arrays "")
set(entries "")
set(i 0)
foreach(name IN LISTS names)
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  if(size EQUAL 0)
    message(FATAL_ERROR "embed_files: ${DIR}/${name} is empty")
  endif()
  # Sixteen bytes a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char k${i}[${size}] = {\n    ${bytes}};\n")
  string(APPEND entries "      {\"${name}\", k${i}, ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()

set(text "// Made by tools/embed_files.cmake from ${DIR}; every build makes it again.
#include \"${HEADER}\"

namespace wd {

namespace {

${arrays}
}  // namespace

std::span<const EmbeddedFile> ${FUNCTION}() {
  static const EmbeddedFile files[] = {
${entries}  };
  return files;
}

}  // namespace wd
")
# Written only when it changes, so that an unchanged picture compiles nothing again.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
