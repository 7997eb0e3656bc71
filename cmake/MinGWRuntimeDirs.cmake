# The folders of the MinGW compiler's own runtime DLLs (libstdc++, libgcc, winpthread), where the
# compiler finds them; appended to the list variable OUT.
function(vorlena_mingw_runtime_dirs out)
  set(dirs ${${out}})
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}")
      get_filename_component(dir "${path}" DIRECTORY)
      list(APPEND dirs "${dir}")
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()
