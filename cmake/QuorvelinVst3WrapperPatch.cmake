# The framework's VST3 wrapper, as JUCE 7.0.5 installs it, trusts the size in
# the private-data trailer at the end of a host's state block (a damaged or
# hostile project makes it read outside the block before any product code
# runs), its factory lists no compatibility class, closing one editor detaches
# every other open editor from a run loop the host shares between them, a
# block longer than the host announced overruns its buffers, and its buffer
# mapping allocates on the audio thread in every block. The module is built
# from a copy of the framework's plug-in client module, and of the one header
# of the processors module that the wrapper needs changed, with the patches
# below applied in order (each says what it changes); the installed framework
# files stay untouched, and the shared code and the host tools compile them as
# installed. When a patch no longer applies, configuring stops with an error.

set(QUORVELIN_WRAPPER_PATCHES
    "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-state-trailer.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-compatibility-class.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-shared-run-loop.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-long-blocks.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-buffer-mapping.patch")
set(quorvelin_client_module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
# Single files of other modules that a patch changes, relative to the modules folder. The
# patched wrapper includes each from beside its own copy, by a relative path; the rest of
# their module stays the installed one.
set(quorvelin_patched_module_files "juce_audio_processors/format_types/juce_VST3Common.h")
set(quorvelin_patched_root "${CMAKE_BINARY_DIR}/patched-juce-modules")
set(quorvelin_client_copy "${quorvelin_patched_root}/juce_audio_plugin_client")
set(quorvelin_client_staging "${CMAKE_BINARY_DIR}/patched-juce-modules-staging")

# A change to a patch or to an installed file that is patched configures again.
set(quorvelin_patched_originals "${quorvelin_client_module}/VST3/juce_VST3_Wrapper.cpp")
foreach(relative IN LISTS quorvelin_patched_module_files)
    list(APPEND quorvelin_patched_originals "${JUCE_MODULES_DIR}/${relative}")
endforeach()
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${QUORVELIN_WRAPPER_PATCHES} ${quorvelin_patched_originals})

find_program(QUORVELIN_PATCH_PROGRAM patch REQUIRED)

# Patched afresh from the installed files every time, into a staging folder laid out as the
# modules folder is.
file(REMOVE_RECURSE "${quorvelin_client_staging}")
file(COPY "${quorvelin_client_module}" DESTINATION "${quorvelin_client_staging}")
foreach(relative IN LISTS quorvelin_patched_module_files)
    get_filename_component(folder "${quorvelin_client_staging}/${relative}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${JUCE_MODULES_DIR}/${relative}" "${quorvelin_client_staging}/${relative}")
endforeach()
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
            "A VST3 wrapper patch no longer applies to the framework in ${JUCE_MODULES_DIR}.\n"
            "Check whether the installed framework already does what it says, then update or remove\n"
            "${quorvelin_wrapper_patch}.\n${quorvelin_patch_output}")
    endif()
endforeach()

# Only files whose content changed are replaced, so configuring again rebuilds nothing; a file
# that is no longer copied goes, so that it cannot hide the installed one.
file(GLOB_RECURSE quorvelin_staged_files RELATIVE "${quorvelin_client_staging}" "${quorvelin_client_staging}/*")
foreach(relative IN LISTS quorvelin_staged_files)
    get_filename_component(folder "${quorvelin_patched_root}/${relative}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${quorvelin_client_staging}/${relative}" "${quorvelin_patched_root}/${relative}" ONLY_IF_DIFFERENT)
endforeach()
file(GLOB_RECURSE quorvelin_copied_files RELATIVE "${quorvelin_patched_root}" "${quorvelin_patched_root}/*")
foreach(relative IN LISTS quorvelin_copied_files)
    if(NOT relative IN_LIST quorvelin_staged_files)
        file(REMOVE "${quorvelin_patched_root}/${relative}")
    endif()
endforeach()
file(REMOVE_RECURSE "${quorvelin_client_staging}")

# The VST3 module takes its wrapper sources from this interface target; point it at the copy.
get_target_property(quorvelin_wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM quorvelin_wrapper_sources
    REPLACE "^${quorvelin_client_module}/" "${quorvelin_client_copy}/")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${quorvelin_wrapper_sources})

# The module's own headers come from the copy too, so each is included once under one path.
# Only the VST3 module's own compilation (the wrapper) sees the copies: the shared code it
# links keeps the installed framework.
target_include_directories(Quorvelin_VST3 BEFORE PRIVATE "${quorvelin_patched_root}")

if(NOT "${quorvelin_client_copy}/juce_audio_plugin_client_VST3.cpp" IN_LIST quorvelin_wrapper_sources
   OR quorvelin_wrapper_sources MATCHES "${quorvelin_client_module}/")
    message(FATAL_ERROR "The VST3 module would not compile the patched wrapper: ${quorvelin_wrapper_sources}")
endif()
foreach(relative IN LISTS quorvelin_patched_module_files)
    if(NOT EXISTS "${quorvelin_patched_root}/${relative}")
        message(FATAL_ERROR "The patched copy of ${relative} is missing from ${quorvelin_patched_root}")
    endif()
endforeach()
