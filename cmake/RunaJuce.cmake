# JUCE is compiled once, into runa_juce. Everything else links runa_juce and
# never a juce:: module, so no JUCE module source is compiled twice.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(RUNA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg libpng libjpeg)
# the platform layer asks the font configuration for system font files
pkg_check_modules(RUNA_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# web requests (http and https) go through libcurl
pkg_check_modules(RUNA_CURL REQUIRED IMPORTED_TARGET libcurl)

add_library(runa_juce STATIC)

target_link_libraries(runa_juce
  PRIVATE
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_audio_devices
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_dsp
    juce::juce_osc
    juce::juce_opengl
    juce::juce_cryptography
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::RUNA_CODECS
    PkgConfig::RUNA_CURL)

target_compile_definitions(runa_juce
  PUBLIC
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    $<$<CONFIG:Debug>:DEBUG=1>
  INTERFACE
    $<TARGET_PROPERTY:runa_juce,COMPILE_DEFINITIONS>)

target_include_directories(runa_juce
  INTERFACE
    $<TARGET_PROPERTY:runa_juce,INCLUDE_DIRECTORIES>)

# JUCE's own sources are not ours to warn about.
target_compile_options(runa_juce PRIVATE -w)
set_target_properties(runa_juce PROPERTIES UNITY_BUILD OFF)
