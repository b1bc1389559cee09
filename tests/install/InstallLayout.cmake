# cmake -DBUILD_DIR=<build> -DSCRATCH=<folder> -DTOOLS=<names> -P InstallLayout.cmake
# Installs the build into SCRATCH/root (DESTDIR) under the prefix /opt/vesk, with HOME pointing
# into SCRATCH, and checks where everything went.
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
file(REMOVE_RECURSE ${SCRATCH})
