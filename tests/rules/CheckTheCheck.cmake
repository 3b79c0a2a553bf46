# Runs the include-rule check over the fixture tree: it must fail and name
# exactly the broken includes, and none of the allowed ones.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "The check passed a tree that breaks the rules:\n${output}")
endif()
foreach(expected
    "src/window/LeaksPlayer.cpp: includes <mpv/client.h>; mpv headers belong in platform/"
    "src/V3E8Vadazoz/ui/LeaksWebKit.h: includes <webkit/webkit.h>; WebKit headers belong in webengine/"
    "src/platform/LeaksGl.cpp: includes <epoxy/gl.h>; epoxy headers belong in surface/"
    "src/window/LeaksPlayer.cpp: includes <X11/Xlib.h>; X11 headers belong in recording/"
    "src/V3E8Vadazoz/ui/LeaksSecret.cpp: includes <libsecret/secret.h>; libsecret headers belong in V3E8Vadazoz/engine/"
    "5 include(s) break")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The check did not say \"${expected}\":\n${output}")
  endif()
endforeach()
foreach(allowed "src/platform/Player.cpp" "src/recording/" "src/webengine/" "src/V3E8Vadazoz/engine/")
  string(FIND "${output}" "${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The check named an allowed include (${allowed}):\n${output}")
  endif()
endforeach()
