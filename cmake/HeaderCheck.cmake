# The installed headers compile, each alone and all together.
#
# The headers are staged in the layout `cmake --install` gives them (the src/
# tree without src/cli/, with the generated declaration parser header at the
# top) and compiled against that staged folder only, as a host sees them. One
# generated translation unit includes each header alone (a header includes
# what it uses); one includes every header (no two define the same name).
# The object library is part of the normal build, so a header that fails
# fails the build.
#
# Script mode (run by the staging step): -DSOURCE=<src> -DGENERATED=<file>
# -DSTAGE=<folder> -DSTAMP=<file> copies the installed headers into STAGE.

if(CMAKE_SCRIPT_MODE_FILE)
  # The same patterns as the install rule of the headers; file(COPY) keeps
  # the time stamps and skips files that are unchanged.
  file(COPY "${SOURCE}/" DESTINATION "${STAGE}"
    FILES_MATCHING PATTERN "*.h" PATTERN "*.inc"
    PATTERN "cli" EXCLUDE)
  file(COPY "${GENERATED}" DESTINATION "${STAGE}")
  # A header removed from the tree leaves the stage too.
  get_filename_component(generated_name "${GENERATED}" NAME)
  file(GLOB_RECURSE staged RELATIVE "${STAGE}" "${STAGE}/*")
  foreach(file IN LISTS staged)
    if(NOT file STREQUAL generated_name AND (NOT EXISTS "${SOURCE}/${file}" OR file MATCHES "(^|/)cli(/|$)"))
      file(REMOVE "${STAGE}/${file}")
    endif()
  endforeach()
  file(TOUCH "${STAMP}")
  return()
endif()

set(RK_HEADER_CHECK_DIR ${PROJECT_BINARY_DIR}/header-check)
set(RK_HEADER_CHECK_STAGE ${RK_HEADER_CHECK_DIR}/include/rkplccmp)
set(RK_HEADER_CHECK_STAMP ${RK_HEADER_CHECK_DIR}/staged.stamp)
if(NOT RK_GENERATED_DIR)
  set(RK_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
endif()
set(RK_HEADER_CHECK_PARSER_HEADER ${RK_GENERATED_DIR}/declaration.tab.hpp)

# The headers the install rule selects (.inc files are table fragments that
# their includer expands, not headers).
file(GLOB_RECURSE RK_INSTALLED_HEADERS CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
  ${PROJECT_SOURCE_DIR}/src/*.h)
list(FILTER RK_INSTALLED_HEADERS EXCLUDE REGEX "(^|/)cli(/|$)")
list(SORT RK_INSTALLED_HEADERS)
list(APPEND RK_INSTALLED_HEADERS declaration.tab.hpp)
set(RK_HEADER_CHECK_DEPENDS)
set(RK_HEADER_CHECK_STAGED)
foreach(header IN LISTS RK_INSTALLED_HEADERS)
  if(header STREQUAL "declaration.tab.hpp")
    list(APPEND RK_HEADER_CHECK_DEPENDS ${RK_HEADER_CHECK_PARSER_HEADER})
  else()
    list(APPEND RK_HEADER_CHECK_DEPENDS ${PROJECT_SOURCE_DIR}/src/${header})
  endif()
  list(APPEND RK_HEADER_CHECK_STAGED ${RK_HEADER_CHECK_STAGE}/${header})
endforeach()

# The list of the headers, rewritten when the set changes, so that the stage
# is brought up to date when a header comes or goes.
string(REPLACE ";" "\n" header_list "${RK_INSTALLED_HEADERS}")
file(CONFIGURE OUTPUT ${RK_HEADER_CHECK_DIR}/headers.txt CONTENT "${header_list}\n" @ONLY)

add_custom_command(OUTPUT ${RK_HEADER_CHECK_STAMP}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/src -DGENERATED=${RK_HEADER_CHECK_PARSER_HEADER}
          -DSTAGE=${RK_HEADER_CHECK_STAGE} -DSTAMP=${RK_HEADER_CHECK_STAMP}
          -P ${CMAKE_CURRENT_LIST_FILE}
  # The staged copies are named so that a source is compiled after the copy
  # of a header it includes has been brought up to date.
  BYPRODUCTS ${RK_HEADER_CHECK_STAGED}
  DEPENDS ${RK_HEADER_CHECK_DEPENDS} ${RK_HEADER_CHECK_DIR}/headers.txt ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Staging the installed headers"
  VERBATIM)

# One source per header, named after its path, and the one with all of them;
# each is rewritten only when its text changes.
set(RK_HEADER_CHECK_SOURCES)
set(all_includes "")
foreach(header IN LISTS RK_INSTALLED_HEADERS)
  string(MAKE_C_IDENTIFIER "${header}" name)
  set(source ${RK_HEADER_CHECK_DIR}/alone/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the installed header alone.\n#include \"${header}\"\n" @ONLY)
  list(APPEND RK_HEADER_CHECK_SOURCES ${source})
  string(APPEND all_includes "#include \"${header}\"\n")
endforeach()
# Sources of headers that are gone go too.
file(GLOB old_sources ${RK_HEADER_CHECK_DIR}/alone/*.cpp)
foreach(source IN LISTS old_sources)
  if(NOT source IN_LIST RK_HEADER_CHECK_SOURCES)
    file(REMOVE ${source})
  endif()
endforeach()
set(source ${RK_HEADER_CHECK_DIR}/all_headers.cpp)
file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles every installed header together.\n${all_includes}" @ONLY)
list(APPEND RK_HEADER_CHECK_SOURCES ${source})

add_custom_target(rkplccmp_header_stage DEPENDS ${RK_HEADER_CHECK_STAMP})
# The parser header is made by the library's grammar step.
add_dependencies(rkplccmp_header_stage rkplccmp)
add_library(rkplccmp_header_check OBJECT ${RK_HEADER_CHECK_SOURCES})
add_dependencies(rkplccmp_header_check rkplccmp_header_stage)
# Only the staged headers and what the library hands its users besides its
# own headers: the compile definitions and the headers of its dependencies.
target_include_directories(rkplccmp_header_check PRIVATE ${RK_HEADER_CHECK_STAGE})
target_compile_definitions(rkplccmp_header_check PRIVATE
  $<TARGET_PROPERTY:rkplccmp,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(rkplccmp_header_check PRIVATE LibXml2::LibXml2 ZLIB::ZLIB PkgConfig::MAGICKXX)
