# The plug-in. juce_add_plugin makes two targets:
#   Quorvelin       - a static library with the framework and all product code
#   Quorvelin_VST3  - the loadable module built from it
# The tests, benchmarks and tools link the same static library through
# quorvelin_core, so the framework is compiled once per configuration.

juce_add_plugin(Quorvelin
    PRODUCT_NAME "Quorvelin"
    COMPANY_NAME "Zembrolith"
    VERSION 1.5.5
    PLUGIN_MANUFACTURER_CODE ZbRl
    PLUGIN_CODE QvLn
    FORMATS VST3
    VST3_CATEGORIES Fx Distortion Dynamics EQ
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)
include(QuorvelinVst3WrapperPatch)

set(QUORVELIN_SOURCE_DIRS base processor dsp gui editor)
set(QUORVELIN_PRODUCT_SOURCES)
foreach(dir IN LISTS QUORVELIN_SOURCE_DIRS)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/${dir}/*.cpp"
        "${PROJECT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND QUORVELIN_PRODUCT_SOURCES ${dir_sources})
endforeach()

target_sources(Quorvelin PRIVATE ${QUORVELIN_PRODUCT_SOURCES})
quorvelin_apply_warnings_to_sources(${QUORVELIN_PRODUCT_SOURCES})

# The one file built for processors with AVX2 and FMA; the module picks it at
# run time only where the processor has them, and runs on any x86-64 otherwise.
# A product and a sum stay two roundings there, as everywhere else.
set_property(SOURCE "${PROJECT_SOURCE_DIR}/dsp/VectorMathAvx2.cpp"
    APPEND PROPERTY COMPILE_OPTIONS -mavx2 -mfma -ffp-contract=off)

# Vectorised exp and log (Debian's libsleef), called by the chain's kernels.
pkg_check_modules(QUORVELIN_SLEEF REQUIRED IMPORTED_TARGET sleef)

# Embedded resources (fonts, images, recordings, impulse responses).
include(QuorvelinResources OPTIONAL)

target_include_directories(Quorvelin PUBLIC "${PROJECT_SOURCE_DIR}")

target_link_libraries(Quorvelin
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_cryptography
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        quorvelin_juce_config
        PkgConfig::QUORVELIN_SLEEF)

# Consumers other than the module: the same include paths and definitions as
# the shared code (minus the ones that mark a plug-in format build), without
# compiling the framework's sources again.
add_library(quorvelin_core INTERFACE)
target_link_libraries(quorvelin_core INTERFACE Quorvelin)
target_include_directories(quorvelin_core INTERFACE
    $<TARGET_PROPERTY:Quorvelin,INCLUDE_DIRECTORIES>)
target_compile_definitions(quorvelin_core INTERFACE
    $<FILTER:$<TARGET_PROPERTY:Quorvelin,COMPILE_DEFINITIONS>,EXCLUDE,JucePlugin_Build_|JUCE_SHARED_CODE>)

set(QUORVELIN_VST3_BUNDLE "$<TARGET_FILE_DIR:Quorvelin_VST3>/../..")
