# One static library per source folder. Each library sees only its own headers
# and those of the libraries it links: its folder is exposed through a private
# include root in the build tree that holds nothing but a link to that folder,
# so "window/ContentView.h" cannot be reached from playback code.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
  set(folder "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}/src" "${folder}")
  set(include_root "${PROJECT_BINARY_DIR}/include/${name}")
  get_filename_component(link_parent "${include_root}/${relative}" DIRECTORY)
  file(MAKE_DIRECTORY "${link_parent}")
  file(CREATE_LINK "${folder}" "${include_root}/${relative}" SYMBOLIC)
  add_library(velmora_${name} STATIC ${sources})
  target_include_directories(velmora_${name} PUBLIC "${include_root}")
  target_link_libraries(velmora_${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# A GoogleTest executable from every *Test.cpp in a test folder.
function(velmora_test_folder name)
  cmake_parse_arguments(ARG "" "" "LINKS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARG_LINKS} velmora_test_support GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# Bundles data files into `target` as a GResource. The bundle registers by
# hand, through velmora_<name>_register_resource(), because a static
# library's self-registering constructor would be dropped by the linker.
#   velmora_resources(target name path/to/name.gresource.xml FILES data files...)
function(velmora_resources target name xml)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
  get_filename_component(source_dir "${xml}" DIRECTORY)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.c")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND "${GLIB_COMPILE_RESOURCES}" --target=${generated} --generate-source
            --c-name=velmora_${name} --manual-register --sourcedir=${source_dir} "${xml}"
    DEPENDS "${xml}" ${ARG_FILES}
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
endfunction()
