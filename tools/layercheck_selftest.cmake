# Tests tools/layercheck.cmake on a tiny tree, its sources and its libraries'
# symbol tables, written into WORK: the clean tree passes, and each fault put
# into it fails the check with a message that names the file, DEPS entry or
# symbol and both libraries.
#
#   cmake -DWORK=<scratch directory> -P tools/layercheck_selftest.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT WORK)
  message(FATAL_ERROR "Set WORK to a scratch directory")
endif()
set(check "${CMAKE_CURRENT_LIST_DIR}/layercheck.cmake")
set(tree "${WORK}/tree")

function(put path text)
  file(WRITE "${tree}/${path}" "${text}\n")
endfunction()

# mid's symbol table, which a fault below extends.
set(mid_symbols "libmid.a[mid.cpp.o]:\n_ZN3mid3twoEv T 0 10\n_ZN4base3oneEv U\n_Z6sharedv U")

# base (0) < mid (1) < top and side (2) < crown (3, a subfolder of top).
# crown includes base directly, which its DEPS reach through top and mid;
# mid's tests use base's test support. base and mid build without Qt, and
# mid's test binary needs no Qt library; top includes Qt.
function(write_clean_tree)
  file(REMOVE_RECURSE "${tree}")
  put(layers.txt "# floor library folder\n0 base base\n1 mid mid\n2 top top\n2 side side\n3 crown top/crown\nqtfree base mid")
  put(base/CMakeLists.txt "trelmoskar_library(base)")
  put(base/base.h "#pragma once")
  put(base/testsupport/support.h "#include \"base/base.h\"")
  put(mid/CMakeLists.txt "trelmoskar_library(mid DEPS base)\ntrelmoskar_tests(mid_tests DEPS mid)")
  put(mid/mid.h "#include \"base/base.h\"\n#include <string>")
  put(mid/tests/fixture.h "#include \"mid/mid.h\"")
  put(mid/tests/mid_test.cpp "#include \"mid/tests/fixture.h\"\n#include \"base/testsupport/support.h\"\n#include \"gtest/gtest.h\"")
  put(top/CMakeLists.txt "# the top\ntrelmoskar_library(top\n  DEPS mid)")
  put(top/top.h "#include \"mid/mid.h\"\n#include <QString>")
  put(side/CMakeLists.txt "trelmoskar_library(side DEPS mid)")
  put(side/side.h "#include \"mid/mid.h\"")
  put(top/crown/CMakeLists.txt "trelmoskar_library(crown DEPS top)")
  put(top/crown/crown.cpp "#include \"top/top.h\"\n#include \"base/base.h\"")
  # Their symbol tables as `nm -g -P` prints them: crown takes base::one()
  # through top and mid; shared() is inline in base and side, and mid, which
  # reaches only base, takes it from there; operator new comes from the system.
  put(symbols/base.nm "libbase.a[base.cpp.o]:\n_ZN4base3oneEv T 0 10\n_Z6sharedv W 0 4\n_Znwm U")
  put(symbols/side.nm "libside.a[side.cpp.o]:\n_Z6sharedv W 0 4")
  put(symbols/mid.nm "${mid_symbols}")
  put(symbols/top.nm "libtop.a[top.cpp.o]:\n_ZN3mid3twoEv U\n_ZN3top4callEv T 0 10")
  put(symbols/mid_tests.needed "libstdc++.so.6\nlibc.so.6")
  put(symbols/crown.nm "libcrown.a[crown.cpp.o]:\n_ZN4base3oneEv U\n_ZN3top4callEv U")
endfunction()

set(failed 0)
# Runs the check on the tree: `expected` empty means it must pass, else the
# check must fail with `expected` in its output.
function(expect case expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${tree}" "-DLAYOUT=${tree}/layers.txt"
                          "-DSYMBOLS=${tree}/symbols" -P "${check}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    set(ok FALSE)
    if(rc EQUAL 0)
      set(ok TRUE)
    endif()
  else()
    string(FIND "${out}" "${expected}" at)
    set(ok FALSE)
    if(NOT rc EQUAL 0 AND at GREATER -1)
      set(ok TRUE)
    endif()
  endif()
  if(NOT ok)
    message(NOTICE "FAILED: ${case} (exit ${rc}, expected \"${expected}\"):\n${out}")
    math(EXPR n "${failed} + 1")
    set(failed ${n} PARENT_SCOPE)
  endif()
endfunction()

write_clean_tree()
expect("clean tree" "")

set(faults
  "back edge up" mid/mid.cpp "#include \"top/top.h\""
  "mid/mid.cpp includes \"top/top.h\": back edge from mid (floor 1) to top (floor 2)"
  "back edge on one floor" top/top.h "#include \"side/side.h\""
  "top/top.h includes \"side/side.h\": back edge from top (floor 2) to side (floor 2)"
  "library includes tests" top/top.h "#include \"mid/tests/fixture.h\""
  "top/top.h includes \"mid/tests/fixture.h\": library top includes test code of mid"
  "tests include a higher library" mid/tests/mid_test.cpp "#include \"top/top.h\""
  "the tests of mid (floor 1) may not use top (floor 2)"
  "DEPS up" base/CMakeLists.txt "trelmoskar_library(base DEPS mid)"
  "base/CMakeLists.txt: base DEPS mid: base (floor 0) may not use mid (floor 1)"
  "tests DEPS up" mid/CMakeLists.txt "trelmoskar_library(mid DEPS base)\ntrelmoskar_tests(mid_tests DEPS mid top)"
  "mid/CMakeLists.txt: mid_tests DEPS top: mid (floor 1) may not use top (floor 2)"
  "DEPS never included" top/CMakeLists.txt "trelmoskar_library(top DEPS mid base)"
  "top/CMakeLists.txt: top DEPS base, but no source of top includes base"
  "include beyond DEPS" top/crown/CMakeLists.txt "trelmoskar_library(crown DEPS base)"
  "top/crown/crown.cpp includes \"top/top.h\": top is not reached by the DEPS of crown in top/crown/CMakeLists.txt"
  "folder in no library" mid/extra/extra.h "#pragma once"
  "mid/extra/ holds sources but is no library"
  "library without CMakeLists.txt" side/CMakeLists.txt ""
  "side/ holds the sources of side but no CMakeLists.txt"
  "symbol defined above" symbols/mid.nm "${mid_symbols}\nlibmid.a[call.cpp.o]:\n_ZN3top4callEv U"
  "mid (floor 1, call.cpp.o) uses top::call(), defined in top (floor 2), which the DEPS of mid do not reach"
  "inline symbol only above" symbols/base.nm "libbase.a[base.cpp.o]:\n_ZN4base3oneEv T 0 10"
  "mid (floor 1, mid.cpp.o) uses shared(), defined in side (floor 2), which the DEPS of mid do not reach"
  "Qt included by a Qt-free library" mid/mid.cpp "#include <QWidget>"
  "mid/mid.cpp includes <QWidget>, a Qt header, but mid builds without Qt"
  "Qt included by a Qt-free library's tests" mid/tests/mid_test.cpp "#include \"mid/mid.h\"\n#include <QtCore/QString>"
  "mid/tests/mid_test.cpp includes <QtCore/QString>, a Qt header, but mid builds without Qt"
  "Qt linked by a Qt-free library" mid/CMakeLists.txt "trelmoskar_library(mid DEPS base)\ntarget_link_libraries(mid PUBLIC Qt6::Widgets)\ntrelmoskar_tests(mid_tests DEPS mid)"
  "mid/CMakeLists.txt names Qt6::Widgets, but mid builds without Qt"
  "Qt-free library on one with Qt" layers.txt "0 base base\n1 mid mid\n2 top top\n2 side side\n3 crown top/crown\nqtfree base mid crown"
  "top/crown/CMakeLists.txt: the DEPS of crown reach top, which is not Qt-free"
  "Qt in a Qt-free library's test binary" symbols/mid_tests.needed "libQt6Core.so.6\nlibc.so.6"
  "mid_tests, the tests of mid, links libQt6Core.so.6, but mid builds without Qt")
while(faults)
  list(POP_FRONT faults case path text expected)
  write_clean_tree()
  if(text STREQUAL "")
    file(REMOVE "${tree}/${path}")
  else()
    put("${path}" "${text}")
  endif()
  expect("${case}" "${expected}")
endwhile()

file(REMOVE_RECURSE "${tree}")
if(failed GREATER 0)
  message(FATAL_ERROR "${failed} cases of the layer check's self-test failed")
endif()
message(NOTICE "The layer check's self-test passed")
