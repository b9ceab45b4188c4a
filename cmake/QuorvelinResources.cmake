# Embedded resources: every file in resources/ plus the two Open Sans fonts is compiled into
# the module as the EmbeddedResources registry (resources/EmbeddedResources.h, generated into the
# build tree). The files are listed in registry order below; a file in resources/ that the list
# does not name is appended after them in alphabetical order, so adding a file needs no code.

set(QUORVELIN_RESOURCE_DIR "${PROJECT_SOURCE_DIR}/resources")
set(QUORVELIN_FONT_DIR "/usr/share/fonts/truetype/open-sans" CACHE PATH
    "Folder of Debian's fonts-open-sans package, whose two fonts are embedded")

set(QUORVELIN_RESOURCE_ORDER
    OpenSans-Bold.ttf OpenSans-Regular.ttf
    lock.png unlock.png
    zembrolith-logo.svg chevron-left.svg chevron-right.svg corner.svg discord.svg download.svg
    envelope.svg facebook.svg instagram.svg key.svg lock-solid.svg meh-blank.svg newspaper.svg
    settings.svg twitter.svg unlock-solid.svg youtube.svg
    handle1.ogg handle2.ogg handle3.ogg handle4.ogg handle5.ogg handle6.ogg handle7.ogg
    handle8.ogg handle9.ogg handle10.ogg handle11.ogg handle12.ogg handle13.ogg
    quorvelin1.wav quorvelin2.wav noise.wav
    bell_off_2x.png bell_on_2x.png bypass_off_2x.png bypass_on_2x.png delete_off_2x.png
    delete_on_2x.png more_off_2x.png more_on_2x.png next_off_2x.png next_on_2x.png
    prev_off_2x.png prev_on_2x.png random_off_2x.png random_on_2x.png save_off_2x.png
    save_on_2x.png
    background_2x.png button_2x_off.png button_2x_on.png knob_2x.png knob_bi_2x.png)

set(QUORVELIN_FONT_FILES OpenSans-Bold.ttf OpenSans-Regular.ttf)
set(QUORVELIN_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(QUORVELIN_EMBED_DIR "${QUORVELIN_GENERATED_DIR}/resources")
set(QUORVELIN_FONT_COPY_DIR "${CMAKE_BINARY_DIR}/embedded-fonts")
file(MAKE_DIRECTORY "${QUORVELIN_EMBED_DIR}" "${QUORVELIN_FONT_COPY_DIR}")

# The fonts are not generated here: the build copies them from the system package.
foreach(font IN LISTS QUORVELIN_FONT_FILES)
    if(NOT EXISTS "${QUORVELIN_FONT_DIR}/${font}")
        message(FATAL_ERROR "${QUORVELIN_FONT_DIR}/${font} is missing: install Debian's fonts-open-sans package")
    endif()
    add_custom_command(
        OUTPUT "${QUORVELIN_FONT_COPY_DIR}/${font}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUORVELIN_FONT_DIR}/${font}" "${QUORVELIN_FONT_COPY_DIR}/${font}"
        DEPENDS "${QUORVELIN_FONT_DIR}/${font}"
        COMMENT "Copying ${font} from fonts-open-sans"
        VERBATIM)
endforeach()

file(GLOB quorvelin_resource_files CONFIGURE_DEPENDS RELATIVE "${QUORVELIN_RESOURCE_DIR}" "${QUORVELIN_RESOURCE_DIR}/*")
list(REMOVE_ITEM quorvelin_resource_files README.md .gitattributes)
list(SORT quorvelin_resource_files)

set(quorvelin_ordered_names)
foreach(name IN LISTS QUORVELIN_RESOURCE_ORDER)
    list(FIND QUORVELIN_FONT_FILES "${name}" font_index)
    list(FIND quorvelin_resource_files "${name}" file_index)
    if(font_index GREATER_EQUAL 0 OR file_index GREATER_EQUAL 0)
        list(APPEND quorvelin_ordered_names "${name}")
    endif()
endforeach()
foreach(name IN LISTS quorvelin_resource_files)
    if(NOT name IN_LIST quorvelin_ordered_names)
        list(APPEND quorvelin_ordered_names "${name}")
    endif()
endforeach()

# The embedder is a small plain C++ program built first.
add_executable(quorvelin-embed "${PROJECT_SOURCE_DIR}/tools/resgen/embed/ResourceEmbedder.cpp")
quorvelin_apply_warnings_to_target(quorvelin-embed)

set(quorvelin_embed_inputs)
set(quorvelin_embed_sources)
set(index 0)
foreach(name IN LISTS quorvelin_ordered_names)
    if(name IN_LIST QUORVELIN_FONT_FILES)
        set(input "${QUORVELIN_FONT_COPY_DIR}/${name}")
    else()
        set(input "${QUORVELIN_RESOURCE_DIR}/${name}")
    endif()
    set(output "${QUORVELIN_EMBED_DIR}/EmbeddedResources_${index}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND quorvelin-embed data "${input}" "${output}"
        DEPENDS quorvelin-embed "${input}"
        COMMENT "Embedding ${name}"
        VERBATIM)
    list(APPEND quorvelin_embed_inputs "${input}")
    list(APPEND quorvelin_embed_sources "${output}")
    math(EXPR index "${index} + 1")
endforeach()

add_custom_command(
    OUTPUT "${QUORVELIN_EMBED_DIR}/EmbeddedResources.h" "${QUORVELIN_EMBED_DIR}/EmbeddedResources.cpp"
    COMMAND quorvelin-embed index "${QUORVELIN_EMBED_DIR}" ${quorvelin_embed_inputs}
    DEPENDS quorvelin-embed ${quorvelin_embed_inputs}
    COMMENT "Generating the EmbeddedResources registry"
    VERBATIM)

target_sources(Quorvelin PRIVATE
    "${QUORVELIN_EMBED_DIR}/EmbeddedResources.h"
    "${QUORVELIN_EMBED_DIR}/EmbeddedResources.cpp"
    ${quorvelin_embed_sources})
quorvelin_apply_warnings_to_sources("${QUORVELIN_EMBED_DIR}/EmbeddedResources.cpp")
target_include_directories(Quorvelin PUBLIC "${QUORVELIN_GENERATED_DIR}")

# The committed files must be what the generator (tools/resgen) makes: the same samples and the
# same pixels. Declared here, in the top-level scope, where ctest finds it.
if(QUORVELIN_BUILD_TESTS)
    add_test(NAME resgen_reproduces_resources
        COMMAND quorvelin-resgen --check "${QUORVELIN_RESOURCE_DIR}")
    set_tests_properties(resgen_reproduces_resources PROPERTIES LABELS unit)
endif()
