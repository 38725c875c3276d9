add_executable(wrenfold ${CMAKE_SOURCE_DIR}/src/main.cpp ${CMAKE_SOURCE_DIR}/src/CommandLine.cpp)
target_include_directories(wrenfold PRIVATE "${CMAKE_BINARY_DIR}/generated")
target_link_libraries(wrenfold PRIVATE wf_app wf_ui wf_platform_qt wf_platform_x11 wf_platform_linux Qt6::Core)
set_target_properties(wrenfold PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
