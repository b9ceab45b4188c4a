# The framework's VST3 wrapper, as JUCE 7.0.5 installs it, trusts the size in
# the private-data trailer at the end of a host's state block (a damaged or
# hostile project makes it read outside the block before any product code
# runs), its factory lists no compatibility class, closing one editor detaches
# every other open editor from a run loop the host shares between them, and a
# block longer than the host announced overruns its buffers. The module is built
# from a copy of the framework's plug-in client module with the patches below
# applied in order (each says what it changes); the installed framework files
# stay untouched. When a patch no longer applies, configuring stops with an
# error.

set(QUORVELIN_WRAPPER_PATCHES
    "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-state-trailer.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-compatibility-class.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-shared-run-loop.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-long-blocks.patch")
set(quorvelin_client_module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(quorvelin_client_copy "${CMAKE_BINARY_DIR}/patched-juce-modules/juce_audio_plugin_client")
set(quorvelin_client_staging "${CMAKE_BINARY_DIR}/patched-juce-modules-staging")

# A change to a patch or to the installed wrapper configures again.
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${QUORVELIN_WRAPPER_PATCHES} "${quorvelin_client_module}/VST3/juce_VST3_Wrapper.cpp")

find_program(QUORVELIN_PATCH_PROGRAM patch REQUIRED)

# Patched afresh from the installed files every time, into a staging folder.
file(REMOVE_RECURSE "${quorvelin_client_staging}")
file(COPY "${quorvelin_client_module}" DESTINATION "${quorvelin_client_staging}")
foreach(quorvelin_wrapper_patch IN LISTS QUORVELIN_WRAPPER_PATCHES)
    execute_process(
        COMMAND "${QUORVELIN_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                -p1 -i "${quorvelin_wrapper_patch}"
        WORKING_DIRECTORY "${quorvelin_client_staging}"
        RESULT_VARIABLE quorvelin_patch_result
        OUTPUT_VARIABLE quorvelin_patch_output
        ERROR_VARIABLE quorvelin_patch_output)

    if(NOT quorvelin_patch_result EQUAL 0)
        message(FATAL_ERROR
            "A VST3 wrapper patch no longer applies to ${quorvelin_client_module}.\n"
            "Check whether the installed framework already does what it says, then update or remove\n"
            "${quorvelin_wrapper_patch}.\n${quorvelin_patch_output}")
    endif()
endforeach()

# Only files whose content changed are replaced, so configuring again rebuilds nothing.
file(GLOB_RECURSE quorvelin_client_files RELATIVE "${quorvelin_client_staging}/juce_audio_plugin_client"
    "${quorvelin_client_staging}/juce_audio_plugin_client/*")
foreach(relative IN LISTS quorvelin_client_files)
    get_filename_component(folder "${quorvelin_client_copy}/${relative}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${quorvelin_client_staging}/juce_audio_plugin_client/${relative}"
                   "${quorvelin_client_copy}/${relative}" ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE "${quorvelin_client_staging}")

# The VST3 module takes its wrapper sources from this interface target; point it at the copy.
get_target_property(quorvelin_wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM quorvelin_wrapper_sources
    REPLACE "^${quorvelin_client_module}/" "${quorvelin_client_copy}/")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${quorvelin_wrapper_sources})

# The module's own headers come from the copy too, so each is included once under one path.
get_filename_component(quorvelin_client_copy_root "${quorvelin_client_copy}" DIRECTORY)
target_include_directories(Quorvelin_VST3 BEFORE PRIVATE "${quorvelin_client_copy_root}")

if(NOT "${quorvelin_client_copy}/juce_audio_plugin_client_VST3.cpp" IN_LIST quorvelin_wrapper_sources
   OR quorvelin_wrapper_sources MATCHES "${quorvelin_client_module}/")
    message(FATAL_ERROR "The VST3 module would not compile the patched wrapper: ${quorvelin_wrapper_sources}")
endif()
