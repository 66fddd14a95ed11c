# cmake -DPROBE_HEADER=<include> -DPROBE_ROOTS=<roots> -DPROBE_EXPECT=pass|fail
#       -DPROBE_SOURCE=<this folder> -DPROBE_BINARY=<scratch folder>
#       -DPROBE_CXX=<compiler> -P run_probe.cmake
# Builds the probe and checks the outcome: "fail" passes only when the compile
# failed because the header is not on the layer's include roots.
file(REMOVE_RECURSE ${PROBE_BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${PROBE_SOURCE} -B ${PROBE_BINARY} -G Ninja
          -DCMAKE_CXX_COMPILER=${PROBE_CXX} -DPROBE_HEADER=${PROBE_HEADER}
          "-DPROBE_ROOTS=${PROBE_ROOTS}"
  RESULT_VARIABLE configure_rc OUTPUT_VARIABLE configure_out ERROR_VARIABLE configure_out)
if(NOT configure_rc EQUAL 0)
  message(FATAL_ERROR "The probe project did not configure:\n${configure_out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${PROBE_BINARY}
                RESULT_VARIABLE build_rc OUTPUT_VARIABLE build_out ERROR_VARIABLE build_out)
string(REPLACE "." "\\." header_pattern "${PROBE_HEADER}")
if(PROBE_EXPECT STREQUAL "fail")
  if(build_rc EQUAL 0)
    message(FATAL_ERROR "${PROBE_HEADER} compiled although it belongs to a higher layer")
  endif()
  if(NOT build_out MATCHES "${header_pattern}'? file not found|${header_pattern}: No such file")
    message(FATAL_ERROR "The probe failed for another reason:\n${build_out}")
  endif()
elseif(NOT build_rc EQUAL 0)
  message(FATAL_ERROR "${PROBE_HEADER} did not compile on its own layer's roots:\n${build_out}")
endif()
