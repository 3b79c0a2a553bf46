# Checks which folders of src/ may include which third-party headers. The
# link graph keeps Velmora's own libraries apart, but these headers sit in the
# system include folder, where every file could reach them.
#   cmake -DSOURCE_DIR=<folder holding src> -P CheckIncludeRules.cmake
# Fails, naming every file and header that break a rule.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# Triples: family, header pattern, the one folder of src/ that may include it.
set(rules
  mpv "^mpv/" platform
  libsoup "^libsoup/" platform
  FFmpeg "^lib(avformat|avcodec|avutil|swscale|swresample|avfilter|avdevice)/" recording
  PulseAudio "^pulse/" recording
  X11 "^(X11/|gdk/x11/)" recording
  epoxy "^epoxy/" surface
  WebKit "^(webkit|webkit2|jsc)/" webengine
  OpenCV "^opencv2/" faceengine
  libsecret "^libsecret/" V3E8Vadazoz/engine)
list(LENGTH rules rule_fields)
math(EXPR last_rule "${rule_fields} - 3")

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}/src"
  "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.c")
list(SORT files)
set(broken 0)
foreach(file IN LISTS files)
  file(STRINGS "${SOURCE_DIR}/src/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
    foreach(at RANGE 0 ${last_rule} 3)
      math(EXPR pattern_at "${at} + 1")
      math(EXPR allowed_at "${at} + 2")
      list(GET rules ${at} family)
      list(GET rules ${pattern_at} pattern)
      list(GET rules ${allowed_at} allowed)
      string(LENGTH "${allowed}/" allowed_length)
      string(SUBSTRING "${file}" 0 ${allowed_length} folder)
      if(header MATCHES "${pattern}" AND NOT folder STREQUAL "${allowed}/")
        message("src/${file}: includes <${header}>; ${family} headers belong in ${allowed}/")
        math(EXPR broken "${broken} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(broken GREATER 0)
  message(FATAL_ERROR "${broken} include(s) break the third-party header rules")
endif()
list(LENGTH files checked)
message("${checked} files keep the third-party header rules")
