# Warnings are errors in the project's own code. JUCE's module sources are
# compiled into the shared-code library too, so the flags are attached to our
# own source files and targets only, never to the framework's translation units.
set(QUORVELIN_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wdouble-promotion -Wformat=2
    -Werror
    # The framework's headers are not ours to fix: seen as system headers, their
    # warnings stay out of our builds.
    -isystem${JUCE_MODULES_DIR}
    -isystem${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK)

function(quorvelin_apply_warnings_to_sources)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${QUORVELIN_WARNING_FLAGS})
endfunction()

function(quorvelin_apply_warnings_to_target target)
    target_compile_options(${target} PRIVATE ${QUORVELIN_WARNING_FLAGS})
endfunction()
