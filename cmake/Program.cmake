# The wrenfold program: picks the real platform, builds the controller and the UI, runs the loop.
add_executable(wrenfold ${CMAKE_SOURCE_DIR}/src/main.cpp ${CMAKE_SOURCE_DIR}/src/CommandLine.cpp)
# BuildInfo.h is written by packaging/CMakeLists.txt.
target_include_directories(wrenfold PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_BINARY_DIR}/generated")
target_link_libraries(wrenfold PRIVATE wf_app wf_ui wf_backend wf_platform_qt wf_platform_x11 wf_platform_linux)
set_target_properties(wrenfold PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
