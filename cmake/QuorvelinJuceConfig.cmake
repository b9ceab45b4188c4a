# Framework configuration shared by every JUCE build of the project. All code
# that includes JUCE headers must see the same values, so they are public.
add_library(quorvelin_juce_config INTERFACE)
target_compile_definitions(quorvelin_juce_config INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    # Hosts see each parameter's index as its VST3 parameter ID.
    JUCE_FORCE_USE_LEGACY_PARAM_IDS=1
    JUCE_VST3_CAN_REPLACE_VST2=0)
target_link_libraries(quorvelin_juce_config INTERFACE
    PkgConfig::QUORVELIN_SYSTEM_LIBS
    juce::juce_recommended_config_flags)
