# The declaration grammar (bison, yacc.c skeleton compiled as C++) and its
# scanner (flex), generated into ${PROJECT_BINARY_DIR}/generated.
#
# The parser's behaviour depends on its LALR tables, so the build fails when
# they change: the state count is asserted in the grammar, and this file,
# run as a script on bison's report, checks the conflict counts.

set(RK_DECL_EXPECTED_SR 21)
set(RK_DECL_EXPECTED_RR 177)

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: sum the per-state conflicts of the report (bison counts, per
  # state and look-ahead token, the competing reductions minus one).
  file(STRINGS "${REPORT}" conflict_lines REGEX "^State [0-9]+ conflicts:")
  set(sr 0)
  set(rr 0)
  foreach(line IN LISTS conflict_lines)
    if(line MATCHES "([0-9]+) shift/reduce")
      math(EXPR sr "${sr} + ${CMAKE_MATCH_1}")
    endif()
    if(line MATCHES "([0-9]+) reduce/reduce")
      math(EXPR rr "${rr} + ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT sr EQUAL RK_DECL_EXPECTED_SR OR NOT rr EQUAL RK_DECL_EXPECTED_RR)
    file(REMOVE "${STAMP}")
    message(FATAL_ERROR "declaration grammar: ${sr} shift/reduce and ${rr} reduce/reduce conflicts, "
                        "expected ${RK_DECL_EXPECTED_SR} and ${RK_DECL_EXPECTED_RR} (see ${REPORT})")
  endif()
  file(WRITE "${STAMP}" "${sr} shift/reduce, ${rr} reduce/reduce\n")
  return()
endif()

set(RK_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${RK_GENERATED_DIR})

bison_target(DeclarationGrammar ${CMAKE_CURRENT_LIST_DIR}/declaration.y ${RK_GENERATED_DIR}/declaration.tab.cpp
  DEFINES_FILE ${RK_GENERATED_DIR}/declaration.tab.hpp
  VERBOSE REPORT_FILE ${RK_GENERATED_DIR}/declaration.output
  COMPILE_FLAGS "-Wno-conflicts-sr -Wno-conflicts-rr")
flex_target(DeclarationScanner ${CMAKE_CURRENT_LIST_DIR}/declaration.l ${RK_GENERATED_DIR}/declaration.lex.cpp)
add_flex_bison_dependency(DeclarationScanner DeclarationGrammar)

set(RK_DECL_CONFLICT_STAMP ${RK_GENERATED_DIR}/declaration.conflicts)
add_custom_command(OUTPUT ${RK_DECL_CONFLICT_STAMP}
  COMMAND ${CMAKE_COMMAND} -DREPORT=${RK_GENERATED_DIR}/declaration.output -DSTAMP=${RK_DECL_CONFLICT_STAMP}
          -P ${CMAKE_CURRENT_LIST_DIR}/grammar.cmake
  DEPENDS ${BISON_DeclarationGrammar_OUTPUTS} ${CMAKE_CURRENT_LIST_DIR}/grammar.cmake
  COMMENT "Checking the conflict counts of the declaration grammar"
  VERBATIM)

# Generated code: warnings of the skeletons are not ours to fix.
set_source_files_properties(${BISON_DeclarationGrammar_OUTPUT_SOURCE} ${FLEX_DeclarationScanner_OUTPUTS}
  PROPERTIES COMPILE_OPTIONS "-Wno-sign-compare;-Wno-unused-function;-Wno-unused-but-set-variable")

target_sources(rkplccmp PRIVATE
  ${BISON_DeclarationGrammar_OUTPUTS}
  ${FLEX_DeclarationScanner_OUTPUTS}
  ${RK_DECL_CONFLICT_STAMP})
