# vesk_plugin_objects: the plug-in class, its configuration and parameters, the editor layout and
# its controls, and the VST 3 registration data, compiled once for every deliverable.
set(VESK_PLUGIN_SOURCES VeskNimbo.cpp)
if(VESK_EDITOR)
  list(APPEND VESK_PLUGIN_SOURCES VeskNimboEditor.cpp VeskNimboControls.cpp)
else()
  list(APPEND VESK_PLUGIN_SOURCES VeskNimboEditorNone.cpp)
endif()
add_library(vesk_plugin_objects OBJECT ${VESK_PLUGIN_SOURCES})
target_include_directories(vesk_plugin_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vesk_plugin_objects PUBLIC vesk_voice vesk_core vesk_vst3_identity)

# The configuration record's bundle identifier (kVeskNimboBundleID) belongs to the deliverable, so
# each links the plug-in with one small source:
#   vesk_plugin      the VST 3 module of this system, and the tests and tools, which stand for it:
#                    "com.VeskMusic.vst3.VeskNimbo" on macOS and Linux, none on Windows;
#   vesk_plugin_aax  the AAX description (aax/): none. Built only where linked.
# A program takes one of the two.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  add_library(vesk_plugin STATIC VeskNimboBundleIDNone.cpp)
else()
  add_library(vesk_plugin STATIC VeskNimboBundleID.cpp)
endif()
add_library(vesk_plugin_aax STATIC EXCLUDE_FROM_ALL VeskNimboBundleIDNone.cpp)
foreach(target vesk_plugin vesk_plugin_aax)
  target_link_libraries(${target} PUBLIC vesk_plugin_objects)
endforeach()

# The maker's addresses: the VST 3 factory's URL and e-mail, the editor's links. The product page
# is the web site followed by "vesk-nimbo/".
set(VESK_MAKER_URL "https://www.veskmusic.com/" CACHE STRING "The maker's web site (ends with /)")
set(VESK_MAKER_EMAIL "info@veskmusic.com" CACHE STRING "The maker's contact e-mail address")
set(vesk_maker_url "${VESK_MAKER_URL}")
if(NOT vesk_maker_url MATCHES "/$")
  string(APPEND vesk_maker_url "/")
endif()
target_compile_definitions(vesk_plugin_objects PRIVATE
  VESK_MAKER_URL="${vesk_maker_url}" VESK_MAKER_EMAIL="${VESK_MAKER_EMAIL}")
if(VESK_EDITOR)
  target_link_libraries(vesk_plugin_objects PUBLIC vesk_graphics)
endif()
