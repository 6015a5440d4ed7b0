# The Windows build (MinGW-w64, cmake/mingw-w64.cmake) with the kit of tools/windows/build-kit.sh
# (MERVO_WIN_KIT): the whole program from the Linux sources, its GoogleTest and Qt Test
# programs, the Windows FSUIPC test server, and beside them every DLL and Qt plugin they load.
# build-win/deploy/ holds only what an installation takes (see DESIGN.md).

set(MERVO_WIN_KIT "" CACHE PATH "The Windows kit made by tools/windows/build-kit.sh")
if(NOT MERVO_WIN_KIT OR NOT EXISTS "${MERVO_WIN_KIT}/.kit-complete")
  message(FATAL_ERROR "The Windows build needs the kit: -DMERVO_WIN_KIT=$(tools/windows/build-kit.sh "
    "| tail -1) (got '${MERVO_WIN_KIT}')")
endif()
set(KIT ${MERVO_WIN_KIT})

# -O1: the stage is about the code's behaviour on Windows, and it builds faster; at -O3
# GCC 12's libstdc++ raises false -Wrestrict/-Warray-bounds alarms in std::string copies.
set(CMAKE_CXX_FLAGS_RELEASE "-O1 -DNDEBUG")

# Qt's host tools (moc, rcc, uic) are Debian's, of the same version as the kit's Qt.
list(APPEND CMAKE_PREFIX_PATH ${KIT})
list(APPEND CMAKE_FIND_ROOT_PATH ${KIT})
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
set(Qt6HostInfo_DIR /usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo CACHE PATH "")
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network PrintSupport Test)
find_package(Threads REQUIRED)
enable_testing()
configure_file(cmake/version_config.h.in ${CMAKE_BINARY_DIR}/generated/version_config.h @ONLY)

# SimpleIni is header-only on Windows: its Win32 converter needs no ICU. Debian's header keeps
# the implementation behind SI_IMPLEMENTATION, since its own build compiles it into a library.
set(WIN_INCLUDE ${CMAKE_BINARY_DIR}/win-include)
find_file(SIMPLEINI_HEADER SimpleIni.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
configure_file(${SIMPLEINI_HEADER} ${WIN_INCLUDE}/SimpleIni.h COPYONLY)

add_library(kit_archive SHARED IMPORTED)
set_target_properties(kit_archive PROPERTIES IMPORTED_LOCATION ${KIT}/bin/libarchive.dll
  IMPORTED_IMPLIB ${KIT}/lib/libarchive.dll.a INTERFACE_INCLUDE_DIRECTORIES ${KIT}/include)
add_library(kit_lua SHARED IMPORTED)
set_target_properties(kit_lua PROPERTIES IMPORTED_LOCATION ${KIT}/bin/lua54.dll
  IMPORTED_IMPLIB ${KIT}/lib/liblua54.dll.a INTERFACE_INCLUDE_DIRECTORIES ${KIT}/include/lua5.4)
add_library(kit_qscintilla SHARED IMPORTED)
set_target_properties(kit_qscintilla PROPERTIES IMPORTED_LOCATION ${KIT}/bin/qscintilla2_qt6.dll
  IMPORTED_IMPLIB ${KIT}/lib/libqscintilla2_qt6.dll.a INTERFACE_INCLUDE_DIRECTORIES ${KIT}/include
  INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport"
  # Its classes imported as such: signals compared by address and its meta-objects need it.
  INTERFACE_COMPILE_DEFINITIONS QSCINTILLA_DLL)

# The layers, collected as on Linux.
file(GLOB_RECURSE ALL_SRC CONFIGURE_DEPENDS src/*.cpp src/*.h)
set(CORE_SRC ${ALL_SRC})
list(FILTER CORE_SRC EXCLUDE REGEX "/ui/|/src/platform/|/src/app/(main|command_line)\\.(cpp|h)$")
set(UI_SRC ${ALL_SRC})
list(FILTER UI_SRC INCLUDE REGEX "/ui/")
file(GLOB_RECURSE PLATFORM_SRC CONFIGURE_DEPENDS src/platform/*.cpp src/platform/*.h)
list(FILTER PLATFORM_SRC EXCLUDE REGEX "/hidraw_controller\\.|/x11_hot_keys\\.")

add_library(mervo_core STATIC ${CORE_SRC})
target_include_directories(mervo_core PUBLIC src ${CMAKE_BINARY_DIR}/generated)
target_include_directories(mervo_core SYSTEM PUBLIC ${WIN_INCLUDE})
target_compile_definitions(mervo_core PUBLIC SI_CONVERT_WIN32 SI_IMPLEMENTATION
  WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 UNICODE _UNICODE)
target_link_libraries(mervo_core PUBLIC Threads::Threads kit_archive)

add_library(mervo_platform STATIC ${PLATFORM_SRC})
set_target_properties(mervo_platform PROPERTIES AUTOMOC ON)
target_link_libraries(mervo_platform PUBLIC mervo_core Qt6::Core Qt6::Gui Qt6::Network
  setupapi hid user32 shell32 advapi32)

add_library(mervo_ui STATIC ${UI_SRC})
set_target_properties(mervo_ui PROPERTIES AUTOMOC ON AUTORCC ON)
target_link_libraries(mervo_ui PUBLIC mervo_core mervo_platform Qt6::Widgets Qt6::Gui
  Qt6::Network kit_qscintilla)

add_executable(mervo WIN32 src/app/main.cpp src/app/command_line.cpp)
# The version resource, for Explorer and for other copies reading an installed program.
configure_file(cmake/version.rc.in ${CMAKE_BINARY_DIR}/generated/version.rc @ONLY)
target_sources(mervo PRIVATE ${CMAKE_BINARY_DIR}/generated/version.rc)
target_link_libraries(mervo PRIVATE mervo_ui)

# The interface pictures, drawn by make-pictures built for this machine (cmake/host-tools).
include(ExternalProject)
ExternalProject_Add(host-tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host-tools
  BINARY_DIR ${CMAKE_BINARY_DIR}/host-tools
  CMAKE_ARGS -DMERVO_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/host-tools/make-pictures)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/pictures/iface/logo.png
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
    ${CMAKE_BINARY_DIR}/host-tools/make-pictures ${CMAKE_BINARY_DIR}/pictures
  DEPENDS host-tools ${CMAKE_SOURCE_DIR}/tools/make-pictures/main.cpp
    ${CMAKE_SOURCE_DIR}/tools/make-pictures/panel_pictures.cpp
  COMMENT "Drawing the interface pictures")
add_custom_target(pictures ALL DEPENDS ${CMAKE_BINARY_DIR}/pictures/iface/logo.png)

# GoogleTest from Debian's sources, built with this compiler.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The FSUIPC test server: a real Win32 peer for the IPC client's tests and the journeys.
file(GLOB WIN_SERVER_SRC CONFIGURE_DEPENDS tools/win-test-server/*.cpp tools/win-test-server/*.h)
if(WIN_SERVER_SRC)
  add_executable(win-test-server ${WIN_SERVER_SRC})
  target_link_libraries(win-test-server PRIVATE mervo_core mervo_platform)
endif()

set(TEST_DEFINITIONS MERVO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
  MERVO_SHARE_DIR="${CMAKE_SOURCE_DIR}/share" MERVO_BINARY_DIR="${CMAKE_BINARY_DIR}")

# Tests that are Linux-only by nature say so, with the reason, in this list; their Windows
# counterparts live in tests/win/.
file(GLOB_RECURSE WIN_TEST_SRC CONFIGURE_DEPENDS tests/*.cpp tests/*.h)
list(FILTER WIN_TEST_SRC EXCLUDE REGEX "/ui/|/tests/support/qt/|/tests/journeys/|/tests/fuzz/")
include(cmake/linux_only_tests.cmake)
foreach(pattern ${LINUX_ONLY_TESTS})
  list(FILTER WIN_TEST_SRC EXCLUDE REGEX "${pattern}")
endforeach()
add_executable(mervo_tests ${WIN_TEST_SRC})
target_include_directories(mervo_tests PRIVATE tests tools)
target_link_libraries(mervo_tests PRIVATE mervo_core mervo_platform gtest gtest_main kit_lua)
target_compile_definitions(mervo_tests PRIVATE ${TEST_DEFINITIONS})
if(TARGET win-test-server)
  add_dependencies(mervo_tests win-test-server)
endif()
add_test(NAME core-win COMMAND mervo_tests)

file(GLOB_RECURSE UI_TEST_SRC CONFIGURE_DEPENDS tests/*/ui/*.cpp tests/*/ui/*.h
  tests/support/qt/*.cpp tests/support/qt/*.h)
foreach(pattern ${LINUX_ONLY_TESTS})
  list(FILTER UI_TEST_SRC EXCLUDE REGEX "${pattern}")
endforeach()
add_executable(mervo_uitests ${UI_TEST_SRC})
set_target_properties(mervo_uitests PROPERTIES AUTOMOC ON)
target_include_directories(mervo_uitests PRIVATE tests)
target_link_libraries(mervo_uitests PRIVATE mervo_ui Qt6::Test)
target_compile_definitions(mervo_uitests PRIVATE ${TEST_DEFINITIONS})
add_dependencies(mervo_uitests pictures)
add_test(NAME ui-win COMMAND mervo_uitests)
set_tests_properties(ui-win PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The Windows benchmarks (bench/*_win_bench.cpp), run under Wine by hand:
# cd build-win && xvfb-run -a wine ipc_win_bench.exe
file(GLOB WIN_BENCH_SRC CONFIGURE_DEPENDS bench/*_win_bench.cpp)
foreach(src ${WIN_BENCH_SRC})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} EXCLUDE_FROM_ALL ${src})
  target_include_directories(${name} PRIVATE tools)
  target_link_libraries(${name} PRIVATE mervo_core mervo_platform)
  if(TARGET win-test-server)
    add_dependencies(${name} win-test-server)
  endif()
endforeach()

# The DLLs and plugins beside the programs: those they load, found by reading their imports,
# from the kit and the MinGW runtime. The offscreen platform is for the UI tests only.
get_filename_component(MINGW_GCC_DIR ${CMAKE_CXX_COMPILER} REALPATH)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE MINGW_STDCXX_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(MINGW_GCC_DIR ${MINGW_STDCXX_DLL} DIRECTORY)
set(DEPLOY_SEARCH ${KIT}/bin ${MINGW_GCC_DIR} /usr/x86_64-w64-mingw32/lib)
set(PROGRAM_PLUGINS platforms/qwindows.dll styles/qwindowsvistastyle.dll)
set(TEST_PLUGINS platforms/qoffscreen.dll)
function(place_dlls target plugins)
  set(extra)
  if(ARGN)
    set(extra -DDEPLOY_DIR=${ARGN})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DEXE=$<TARGET_FILE:${target}>" "-DSEARCH=${DEPLOY_SEARCH}"
      "-DPLUGIN_DIR=${KIT}/plugins" "-DPLUGINS=${plugins}" -DOBJDUMP=${CMAKE_OBJDUMP} ${extra}
      -P ${CMAKE_SOURCE_DIR}/cmake/win_deploy.cmake
    VERBATIM)
endfunction()
place_dlls(mervo "${PROGRAM_PLUGINS}" ${CMAKE_BINARY_DIR}/deploy)
place_dlls(mervo_tests "")
place_dlls(mervo_uitests "${PROGRAM_PLUGINS};${TEST_PLUGINS}")
# The framework's interpreter, for the editor's syntax check in the tests and the journeys.
add_custom_command(TARGET mervo_uitests POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KIT}/bin/lua.exe ${CMAKE_BINARY_DIR}/lua.exe)
if(TARGET win-test-server)
  place_dlls(win-test-server "")
endif()
