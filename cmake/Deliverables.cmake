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
