# Each layer sees only the headers of the layers it links: a layer's folder is linked into a
# staging folder of its own, and that folder is the only include path it publishes.
set(WF_LAYER_STAGE "${CMAKE_BINARY_DIR}/layers")
set(WF_CORE_POISON "${CMAKE_SOURCE_DIR}/cmake/core-poison")

# wf_publish_layer(<target> <layer-dir-relative-to-src>)
function(wf_publish_layer target layer)
  set(stage "${WF_LAYER_STAGE}/${target}")
  get_filename_component(parent "${stage}/${layer}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT EXISTS "${stage}/${layer}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${layer}" "${stage}/${layer}" SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${stage}")
  else()
    target_include_directories(${target} PUBLIC "${stage}")
  endif()
endfunction()

# wf_publish_headers(<target> <layer>): only the headers directly in the folder, not its subfolders.
function(wf_publish_headers target layer)
  set(stage "${WF_LAYER_STAGE}/${target}")
  file(MAKE_DIRECTORY "${stage}/${layer}")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${layer}/*.h")
  foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    if(NOT EXISTS "${stage}/${layer}/${name}")
      file(CREATE_LINK "${header}" "${stage}/${layer}/${name}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} INTERFACE "${stage}")
endfunction()

# The core may not reach X11 or xkbcommon: their headers resolve to an #error first.
function(wf_core_layer target)
  target_include_directories(${target} BEFORE PRIVATE "${WF_CORE_POISON}")
endfunction()
