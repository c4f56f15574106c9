# JUCE's modules are compiled exactly once, into one position-independent
# static library that every product, test and tool target links. Compiling
# them per target would multiply the build time, and one shared set of
# compile definitions keeps every translation unit in agreement about JUCE's
# configuration (mismatches there are ODR violations that crash at run time).

# The modules, in dependency order. The precompiled header of our own targets
# (cmake/TalverenTargets.cmake) holds the same list.
set(TV_JUCE_MODULES
  juce_core
  juce_events
  juce_data_structures
  juce_graphics
  juce_gui_basics
  juce_gui_extra
  juce_audio_basics
  juce_audio_formats
  juce_audio_processors
  juce_dsp
  juce_cryptography)

add_library(juce_plugin_modules STATIC)

list(TRANSFORM TV_JUCE_MODULES PREPEND "juce::" OUTPUT_VARIABLE tv_juce_module_targets)
target_link_libraries(juce_plugin_modules
  PRIVATE
    ${tv_juce_module_targets}
  PUBLIC
    juce::juce_recommended_config_flags
    juce::pkgconfig_JUCE_CURL_LINUX_DEPS
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

set(TV_JUCE_DEFINITIONS
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_compile_definitions(juce_plugin_modules PUBLIC ${TV_JUCE_DEFINITIONS})

set_target_properties(juce_plugin_modules PROPERTIES
  POSITION_INDEPENDENT_CODE TRUE
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN TRUE)

# Re-export what the privately linked module targets contribute (include
# paths, JUCE_MODULE_AVAILABLE_* and friends) without re-exporting their
# sources, so consumers see the modules' headers configured identically.
target_include_directories(juce_plugin_modules
  INTERFACE $<TARGET_PROPERTY:juce_plugin_modules,INCLUDE_DIRECTORIES>)
target_compile_definitions(juce_plugin_modules
  INTERFACE $<TARGET_PROPERTY:juce_plugin_modules,COMPILE_DEFINITIONS>)

# Hosting plug-ins (JUCE_PLUGINHOST_VST3=1, for the headless test host) changes
# juce_audio_processors alone, so only that module is compiled a second time,
# with hosting on; every other module, and every definition besides the
# hosting flag, comes from juce_plugin_modules. The host links this library
# first, so its objects (which define everything the plug-in copy defines,
# and the hosting code) stand in for the plug-in copy of the module, and the
# shipped binaries carry no hosting code.
# tv_add_juce_hosting_library(NAME FLAG...) makes such a library with the
# given hosting flags; tools that host other formats make their own.
function(tv_add_juce_hosting_library name)
  add_library(${name} STATIC)
  get_target_property(tv_juce_processors_sources juce::juce_audio_processors INTERFACE_JUCE_MODULE_SOURCES)
  target_sources(${name} PRIVATE ${tv_juce_processors_sources})
  target_compile_definitions(${name} PUBLIC ${ARGN})
  target_link_libraries(${name} PUBLIC juce_plugin_modules)
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
endfunction()

tv_add_juce_hosting_library(juce_host_modules JUCE_PLUGINHOST_VST3=1)

# The side-by-side bench (tools/peerbench) also hosts LV2 synths.
if(TV_BUILD_PEERBENCH)
  tv_add_juce_hosting_library(juce_peer_host_modules JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
endif()

# JUCE's recommended flags build its modules at -O3, which costs a quarter
# more compile time than -O2 (juce_gui_basics: 74 s against 55 s) for code
# that is seldom on the audio path: our own sources, JUCE's inline code in
# them and the plug-in wrapper stay at -O3. Neither level changes a
# floating-point result (no -ffast-math; GCC would contract a multiply and
# an add only where fused multiply-adds exist, which the x86-64 baseline
# target lacks: only functions built for FMA have them, and those are
# checked bit for bit against the library they reproduce).
foreach(tv_module IN LISTS TV_JUCE_MODULES)
  get_target_property(tv_module_sources juce::${tv_module} INTERFACE_JUCE_MODULE_SOURCES)
  set_source_files_properties(${tv_module_sources} PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Release>:-O2>")
endforeach()
