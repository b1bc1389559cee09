# InstallBundle.cmake — copies a built VST 3 bundle into the user's VST 3 folder, read when it runs:
#   cmake -DBUNDLE=<path/Name.vst3> [-DDEST=<folder>] -P InstallBundle.cmake
# DEST defaults to $HOME/.vst3, the first folder Linux hosts search. An older copy is replaced.
if(NOT BUNDLE OR NOT IS_DIRECTORY "${BUNDLE}")
  message(FATAL_ERROR "no bundle at '${BUNDLE}': build it first")
endif()
if(NOT DEST)
  if(NOT DEFINED ENV{HOME} OR "$ENV{HOME}" STREQUAL "")
    message(FATAL_ERROR "HOME is not set; name the folder with -DDEST=...")
  endif()
  set(DEST "$ENV{HOME}/.vst3")
endif()
get_filename_component(name "${BUNDLE}" NAME)
file(MAKE_DIRECTORY "${DEST}")
file(REMOVE_RECURSE "${DEST}/${name}")
file(COPY "${BUNDLE}" DESTINATION "${DEST}" USE_SOURCE_PERMISSIONS)
message(STATUS "Installed ${name} into ${DEST}")
