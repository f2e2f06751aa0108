# The render_basic package assembled in the build tree: its files, the pictures of pictures.txt made by
# assetmaker and the baked DejaVu font.
set(render_basic_source ${CMAKE_SOURCE_DIR}/engine/tests/packages/render_basic)
set(render_basic_dir ${CMAKE_BINARY_DIR}/engine/tests/packages/render_basic)
set(render_basic_font ${CMAKE_BINARY_DIR}/engine/fonts/dejavu-sans-24.font)
file(GLOB_RECURSE render_basic_files CONFIGURE_DEPENDS ${render_basic_source}/*)
add_custom_command(OUTPUT ${render_basic_dir}/assembled
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${render_basic_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${render_basic_source} ${render_basic_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${render_basic_dir}/resources/images ${render_basic_dir}/resources/fonts
  COMMAND assetmaker ${render_basic_source}/pictures.txt ${render_basic_dir}/resources/images
  COMMAND ${CMAKE_COMMAND} -E copy ${render_basic_font} ${render_basic_dir}/resources/fonts/dejavu-sans-24.font
  COMMAND ${CMAKE_COMMAND} -E touch ${render_basic_dir}/assembled
  DEPENDS assetmaker ${render_basic_files})
add_custom_target(dwen_package_render_basic DEPENDS ${render_basic_dir}/assembled)
add_dependencies(dwen_package_render_basic dwen_fonts)
add_dependencies(dwen_tests dwen_package_render_basic)
build_path_definitions(dwen_tests DWEN_RENDER_BASIC_PACKAGE ${render_basic_dir}
  DWEN_RENDER_BASIC_GOLDEN ${CMAKE_SOURCE_DIR}/engine/tests/golden/render_basic.png)
