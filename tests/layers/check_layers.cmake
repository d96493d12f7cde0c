# Every #include between the library's folders points down. A folder may use
# its own files and those of lower layers; folders that share a layer (clock/
# and dot7/) may not use each other. Run as
#   cmake -DSOURCE_DIR=<src> -P check_layers.cmake
# and fails naming each include that points up or sideways.
#
# The layers, lowest first:
set(MORLO_LAYERS
  "base platform"   # result codes, clock settings, parsing; the OS-specific routines
  "config"          # property access and the four option blocks
  "frame"           # handle lifecycle, control registry, identity record
  "scan"            # adapter access and the scan commands
  "clock dot7"      # the operations
  "exports")        # the six entries and the interface table

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/layer_rules.cmake)
morlo_layer_faults(${SOURCE_DIR} "" MORLO_LAYERS faults)
morlo_report_layer_faults(check_layers "${faults}" ${faults_FILES})
