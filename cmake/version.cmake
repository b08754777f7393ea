# The project's one version number, read from the public header.

# Sets OUT to MAJOR.MINOR.PATCH from the MVRA_VERSION_* lines of HEADER,
# and stops the configuration when the string or the number there says
# otherwise.
function(mvra_read_version header out)
  file(STRINGS ${header} lines REGEX "^#define MVRA_VERSION(_[A-Z]+)? ")
  foreach(part MAJOR MINOR PATCH NUMBER)
    string(REGEX MATCH "#define MVRA_VERSION_${part} +([0-9]+)" m "${lines}")
    if(NOT m)
      message(FATAL_ERROR "${header}: no MVRA_VERSION_${part} line")
    endif()
    set(${part} ${CMAKE_MATCH_1})
  endforeach()
  string(REGEX MATCH "#define MVRA_VERSION +\"([^\"]*)\"" m "${lines}")
  set(text "${MAJOR}.${MINOR}.${PATCH}")
  math(EXPR number "${MAJOR} * 1000000 + ${MINOR} * 1000 + ${PATCH}")
  if(NOT CMAKE_MATCH_1 STREQUAL text OR NOT NUMBER EQUAL number)
    message(FATAL_ERROR "${header}: MVRA_VERSION and MVRA_VERSION_NUMBER must say ${text} "
                        "(${number}), as MVRA_VERSION_MAJOR, _MINOR and _PATCH do")
  endif()
  set(${out} ${text} PARENT_SCOPE)
endfunction()

# On Windows, gives TARGET a version resource: the version and the
# description Explorer shows in the file's properties.
function(mvra_version_resource target file_name description)
  if(NOT WIN32)
    return()
  endif()
  set(MVRA_RC_FILE_NAME ${file_name})
  set(MVRA_RC_DESCRIPTION ${description})
  if(file_name MATCHES "\\.exe$")
    set(MVRA_RC_FILE_TYPE "0x1L")  # VFT_APP
  else()
    set(MVRA_RC_FILE_TYPE "0x2L")  # VFT_DLL
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/version/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
