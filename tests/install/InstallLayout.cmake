# cmake -DBUILD_DIR=<build> -DSCRATCH=<folder> -DTOOLS=<names> -P InstallLayout.cmake
# Installs the build into SCRATCH/root (DESTDIR) under the prefix /opt/vesk, with HOME pointing
# into SCRATCH, and checks where everything went, that the installed tools run with what was
# installed beside them, and that their --help goes to stdout.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/home)
set(ENV{DESTDIR} ${SCRATCH}/root)
set(ENV{HOME} ${SCRATCH}/home)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /opt/vesk
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(prefix ${SCRATCH}/root/opt/vesk)
set(expected lib/vst3/VeskNimbo.vst3/Contents/x86_64-linux/VeskNimbo.so)
foreach(tool ${TOOLS})
  list(APPEND expected bin/${tool})
endforeach()
foreach(file ${expected})
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: <prefix>/${file}")
  endif()
endforeach()
if(EXISTS ${SCRATCH}/home/.vst3)
  message(FATAL_ERROR "cmake --install wrote into ~/.vst3; only the install-vst3 target may")
endif()

# The installed renderer takes the installed bundle as its default engine and renders with it.
execute_process(COMMAND ${prefix}/bin/vesknimbo-render --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(result OR NOT help MATCHES "\\(default: vst3\\)")
  message(FATAL_ERROR "the installed renderer does not find the installed bundle:\n${help}")
endif()
execute_process(COMMAND ${prefix}/bin/vesknimbo-render --seconds 0.1 -o ${SCRATCH}/check.wav
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result OR NOT EXISTS ${SCRATCH}/check.wav)
  message(FATAL_ERROR "the installed renderer fails:\n${output}")
endif()

# --help is asked for, not a mistake: each installed tool prints it on stdout, nothing on stderr.
foreach(tool ${TOOLS})
  execute_process(COMMAND ${prefix}/bin/${tool} --help RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result OR out STREQUAL "" OR NOT err STREQUAL "")
    message(FATAL_ERROR "${tool} --help must print on stdout only:\nstdout: ${out}\nstderr: ${err}")
  endif()
endforeach()

# The installed snapshot tool draws with the installed assets, also while the build tree's exist
# (it used to take the build tree's first): without the installed background pictures it warns,
# naming the installed folder.
list(FIND TOOLS vesknimbo-snapshot snapshot)
if(snapshot GREATER -1)
  unset(ENV{VESK_RESOURCES})
  set(resources ${prefix}/lib/vst3/VeskNimbo.vst3/Contents/Resources)
  execute_process(COMMAND ${prefix}/bin/vesknimbo-snapshot ${SCRATCH}/check.png
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result OR NOT output STREQUAL "" OR NOT EXISTS ${SCRATCH}/check.png)
    message(FATAL_ERROR "the installed snapshot tool fails:\n${output}")
  endif()
  file(GLOB backgrounds ${resources}/bg*.png)
  file(REMOVE ${backgrounds})
  execute_process(COMMAND ${prefix}/bin/vesknimbo-snapshot ${SCRATCH}/without.png
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "pictures were not found (looked in: ${resources})" at)
  if(result OR at LESS 0)
    message(FATAL_ERROR "the installed snapshot tool does not take the installed assets:\n${output}")
  endif()
endif()
file(REMOVE_RECURSE ${SCRATCH})
