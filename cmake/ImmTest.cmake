# imm_run_whole_alone(<test target>)
# A program with cases that time the GUI thread also runs whole alone, after
# the others (build.sh reads the list that imm_write_whole_alone_list writes).
function(imm_run_whole_alone target)
  set_property(GLOBAL APPEND PROPERTY IMM_WHOLE_ALONE "$<TARGET_FILE:${target}>")
endfunction()

function(imm_write_whole_alone_list)
  get_property(programs GLOBAL PROPERTY IMM_WHOLE_ALONE)
  list(JOIN programs "\n" content)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/whole-alone.txt CONTENT "${content}\n")
endfunction()

# imm_add_test(<name> SOURCES <files...> LIBS <targets...> [SERIAL <gtest filter>])
# One GoogleTest program per unit or window; runs headless under the Russian
# locale, each test case in a process of its own so that windows and globals
# never leak from one case into the next.
function(imm_add_test name)
  cmake_parse_arguments(T "" "SERIAL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE imm_test_support ${T_LIBS})
  if(T_SERIAL)
    # The cases that time the GUI thread's event loop run alone.
    imm_run_whole_alone(${name})
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${T_SERIAL}"
      PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT 120)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${T_SERIAL}"
      PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT 120
        RUN_SERIAL TRUE)
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT 120)
endfunction()

# imm_add_scaled_runs(<test target>)
# The cases of a window's test program once more on screens of 150 % and
# 200 % (QT_SCALE_FACTOR): the checks that each text fits its widget hold at
# every density. The cases are named <case>@x1.5 and <case>@x2.
function(imm_add_scaled_runs target)
  foreach(factor 1.5 2)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      TEST_SUFFIX "@x${factor}"
      PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${factor}"
        TIMEOUT 120)
  endforeach()
endfunction()

# imm_add_test_as_ordinary_user(<name> <test target> <gtest filter>)
# Root may write anywhere, so the cases about folders without write permission
# run once more as an ordinary user (nobody) when the tests run as root;
# skipped where nobody cannot reach the test program.
function(imm_add_test_as_ordinary_user name target filter)
  add_test(NAME ${name}
    COMMAND sh -c "f=\"$1\"; if [ \"$(id -u)\" != 0 ]; then exec \"$0\" --gtest_filter=\"$f\"; fi; as_nobody='setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp'; if ! $as_nobody test -x \"$0\"; then echo '[  SKIPPED ] the test program is out of reach of an ordinary user'; exit 0; fi; exec $as_nobody \"$0\" --gtest_filter=\"$f\""
            $<TARGET_FILE:${target}> "${filter}")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
