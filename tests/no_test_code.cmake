# Fails when a program, or a library a program links, holds test code: the
# user that acts on the headless forms (TestUser), the fake browser
# (FakeIeAccess), or the stand-ins tests install into the grab, the save, the
# status line and the list building (ScriptedGrabUi, AnsweringSaveUi,
# StatusLineRecorder, StandInChecks). Run by CTest as
#   cmake -DNM=<nm> -DFILES=<file|file...> -P no_test_code.cmake
if(NOT NM OR NOT FILES)
  message(FATAL_ERROR "NM and FILES must be given")
endif()
string(REPLACE "|" ";" FILES "${FILES}")
set(found "")
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is not built")
  endif()
  execute_process(COMMAND "${NM}" -C "${file}" COMMAND grep -E "TestUser|FakeIeAccess|ScriptedGrabUi|AnsweringSaveUi|StatusLineRecorder|StandInChecks"
                  OUTPUT_VARIABLE hits RESULTS_VARIABLE results)
  list(GET results 0 rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${file}")
  endif()
  if(hits)
    string(REPLACE "\n" "\n  ${file}: " hits "${hits}")
    string(APPEND found "  ${file}: ${hits}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "test code in a program or its libraries:\n${found}")
endif()
