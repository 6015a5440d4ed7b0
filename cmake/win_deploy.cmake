# Places beside a Windows program (EXE) the DLLs it loads and the Qt plugins it needs (PLUGINS,
# relative to PLUGIN_DIR), with the DLLs those load in turn; DLLs are searched in SEARCH (the
# kit, the MinGW runtime), and what is not found there is the system's. With DEPLOY_DIR, the
# program and exactly those files are also placed there, for an installation.
# cmake -DEXE=… -DSEARCH=… -DPLUGIN_DIR=… -DPLUGINS=… -DOBJDUMP=… [-DDEPLOY_DIR=…] -P win_deploy.cmake
cmake_minimum_required(VERSION 3.22)
get_filename_component(out ${EXE} DIRECTORY)

set(plugin_files)
foreach(p ${PLUGINS})
  list(APPEND plugin_files ${PLUGIN_DIR}/${p})
endforeach()

# Imports are read with objdump; a DLL's name is matched case-insensitively, as Windows does.
# Every DLL on offer, by lower-case name; the first folder of SEARCH wins.
foreach(dir ${SEARCH})
  file(GLOB candidates ${dir}/*.dll)
  foreach(c ${candidates})
    get_filename_component(cname ${c} NAME)
    string(TOLOWER "${cname}" ckey)
    if(NOT DEFINED dll_${ckey})
      set(dll_${ckey} ${c})
    endif()
  endforeach()
endforeach()

set(found)
set(queue ${EXE} ${plugin_files})
set(seen)
while(queue)
  list(POP_FRONT queue file)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read the imports of ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
  foreach(entry ${names})
    string(REPLACE "DLL Name: " "" name "${entry}")
    string(TOLOWER "${name}" key)
    if(key IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${key})
    if(DEFINED dll_${key})
      list(APPEND found ${dll_${key}})
      list(APPEND queue ${dll_${key}})
    endif()
  endforeach()
endwhile()
list(REMOVE_DUPLICATES found)

function(place dir)
  file(MAKE_DIRECTORY ${dir})
  foreach(dll ${found})
    file(COPY ${dll} DESTINATION ${dir})
  endforeach()
  foreach(p ${PLUGINS})
    get_filename_component(sub ${p} DIRECTORY)
    file(COPY ${PLUGIN_DIR}/${p} DESTINATION ${dir}/${sub})
  endforeach()
endfunction()

place(${out})
if(DEPLOY_DIR)
  # Only what this program takes: a file left by an earlier build goes.
  file(REMOVE_RECURSE ${DEPLOY_DIR})
  place(${DEPLOY_DIR})
  file(COPY ${EXE} DESTINATION ${DEPLOY_DIR})
endif()
