# The two deliverables, defined after every subsystem: thin targets that link
# the plug-in core.

# The VST3 instrument. Only the wrapper and the entry point are compiled here:
# JUCE's modules come precompiled from juce_plugin_modules, and the wrapper
# sources from juce_audio_plugin_client are compiled for this target only.
juce_add_plugin(TALVEREN
  PRODUCT_NAME TALVEREN
  COMPANY_NAME "Talveren Audio"
  VERSION ${PROJECT_VERSION}
  PLUGIN_MANUFACTURER_CODE Tlvr
  PLUGIN_CODE Tlv1
  FORMATS VST3
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT TRUE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS FALSE
  VST3_CATEGORIES Instrument Synth Generator
  NEEDS_CURL TRUE
  COPY_PLUGIN_AFTER_BUILD FALSE)
target_sources(TALVEREN PRIVATE ${PROJECT_SOURCE_DIR}/processor/PluginFilter.cpp)
target_link_libraries(TALVEREN PRIVATE tv_core tv_warnings)
# The licences of the fonts the binary carries travel inside the bundle
# (the FL Studio library has them beside it, in font-licences/).
add_custom_command(TARGET TALVEREN_VST3 POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${TV_FONT_LICENCE_DIR}
          "$<TARGET_FILE_DIR:TALVEREN_VST3>/../Resources/font-licences"
  VERBATIM)

# The FL Studio native generator: a plain shared library named TALVEREN_x64
# (no "lib" prefix) whose only exports are CreatePlugInstance and
# SetExternalAppHandle (plus, outside Windows, the tests' message pump).
add_library(TALVEREN_x64 SHARED ${PROJECT_SOURCE_DIR}/fl/FlExports.cpp)
target_link_libraries(TALVEREN_x64 PRIVATE tv_fl tv_core tv_warnings)
set_target_properties(TALVEREN_x64 PROPERTIES
  PREFIX ""
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN TRUE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Every symbol resolved at link time, none of the static libraries'
  # symbols exported.
  target_link_options(TALVEREN_x64 PRIVATE "LINKER:--no-undefined" "LINKER:--exclude-libs,ALL")
endif()
