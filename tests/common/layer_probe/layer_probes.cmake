# velto_add_layer_probes(<test prefix> <probe>...): one test per probe
# "name|target|header|pass or fail": the one include line compiled with the
# include roots of the target (a layer of the shared library, a room of the
# set windows) as a source of that target sees them (run_probe.cmake).
function(velto_add_layer_probes prefix)
  foreach(probe IN LISTS ARGN)
    string(REPLACE "|" ";" fields "${probe}")
    list(GET fields 0 probe_name)
    list(GET fields 1 probe_target)
    list(GET fields 2 probe_header)
    list(GET fields 3 probe_expect)
    add_test(NAME ${prefix}.${probe_name}
             COMMAND ${CMAKE_COMMAND}
                     -DPROBE_HEADER=${probe_header}
                     "-DPROBE_ROOTS=$<JOIN:$<TARGET_PROPERTY:${probe_target},INTERFACE_INCLUDE_DIRECTORIES>,|>"
                     -DPROBE_EXPECT=${probe_expect}
                     -DPROBE_SOURCE=${CMAKE_SOURCE_DIR}/tests/common/layer_probe
                     -DPROBE_BINARY=${CMAKE_CURRENT_BINARY_DIR}/layer_probe/${probe_name}
                     -DPROBE_CXX=${CMAKE_CXX_COMPILER}
                     -P ${CMAKE_SOURCE_DIR}/tests/common/layer_probe/run_probe.cmake)
  endforeach()
endfunction()
