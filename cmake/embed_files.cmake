# Run as a script (cmake -P): writes OUT, a C++ source holding each file of
# FILES (a ;-list of paths under ROOT) as bytes, with its path below ROOT
# and its media type, so that the program that links it is one file:
#   cmake -DROOT=DIR -DFILES="a.css;b.js" -DOUT=embedded.cc -P embed_files.cmake
# The table is web::EmbeddedFiles() of web/pages/static_files.h.
set(_types_css "text/css; charset=utf-8")
set(_types_js "text/javascript; charset=utf-8")
set(_types_svg "image/svg+xml")
set(_types_png "image/png")
set(_types_txt "text/plain; charset=utf-8")

set(_body "")
set(_table "")
set(_n 0)
foreach(_rel IN LISTS FILES)
  file(READ "${ROOT}/${_rel}" _hex HEX)
  string(LENGTH "${_hex}" _len)
  math(EXPR _size "${_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  # Lines of a readable length.
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" _bytes "${_bytes}")
  get_filename_component(_ext "${_rel}" LAST_EXT)
  string(SUBSTRING "${_ext}" 1 -1 _ext)
  set(_type "${_types_${_ext}}")
  if(NOT _type)
    set(_type "application/octet-stream")
  endif()
  string(APPEND _body "const unsigned char kFile${_n}[] = {\n${_bytes}0};\n")
  string(APPEND _table "    {\"${_rel}\", \"${_type}\", {reinterpret_cast<const char*>(kFile${_n}), ${_size}}},\n")
  math(EXPR _n "${_n} + 1")
endforeach()

set(_text "// Made by cmake/embed_files.cmake from web/static/: do not edit.
#include \"web/pages/static_files.h\"

namespace mvra::web {
namespace {

${_body}
const EmbeddedFile kFiles[] = {
${_table}};

}  // namespace

std::span<const EmbeddedFile> EmbeddedFiles() { return kFiles; }

}  // namespace mvra::web
")
# Only a changed text is written, so an unchanged file set rebuilds nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUT}" "${_text}")
endif()
