# vesk_plugin: the plug-in class, its configuration and parameters, the editor layout and its
# controls, and the VST 3 registration data. Every host format links it.
set(VESK_PLUGIN_SOURCES VeskNimbo.cpp)
if(VESK_EDITOR)
  list(APPEND VESK_PLUGIN_SOURCES VeskNimboEditor.cpp VeskNimboControls.cpp)
else()
  list(APPEND VESK_PLUGIN_SOURCES VeskNimboEditorNone.cpp)
endif()
add_library(vesk_plugin STATIC ${VESK_PLUGIN_SOURCES})
target_include_directories(vesk_plugin PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vesk_plugin PUBLIC vesk_voice vesk_core vesk_vst3_identity)

# The maker's addresses: the VST 3 factory's URL and e-mail, the editor's links. The product page
# is the web site followed by "vesk-nimbo/".
set(VESK_MAKER_URL "https://www.veskmusic.com/" CACHE STRING "The maker's web site (ends with /)")
set(VESK_MAKER_EMAIL "info@veskmusic.com" CACHE STRING "The maker's contact e-mail address")
set(vesk_maker_url "${VESK_MAKER_URL}")
if(NOT vesk_maker_url MATCHES "/$")
  string(APPEND vesk_maker_url "/")
endif()
target_compile_definitions(vesk_plugin PRIVATE
  VESK_MAKER_URL="${vesk_maker_url}" VESK_MAKER_EMAIL="${VESK_MAKER_EMAIL}")
if(VESK_EDITOR)
  target_link_libraries(vesk_plugin PUBLIC vesk_graphics)
endif()
