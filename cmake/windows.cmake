# The Windows build (MinGW-w64, cmake/mingw-w64.cmake): the Qt-free core, the Windows half of
# the platform layer, the Windows test server and the GoogleTest program that runs under Wine.
# Qt for Windows is not to be had here, so the GUI, the stand-in and the journeys stay Linux-only.

# -O1: the stage is about the code's behaviour on Windows, and it builds faster; at -O3
# GCC 12's libstdc++ raises false -Wrestrict/-Warray-bounds alarms in std::string copies.
set(CMAKE_CXX_FLAGS_RELEASE "-O1 -DNDEBUG")

# SimpleIni is header-only on Windows: its Win32 converter needs no ICU. Debian's header keeps
# the implementation behind SI_IMPLEMENTATION, since its own build compiles it into a library.
set(WIN_INCLUDE ${CMAKE_BINARY_DIR}/win-include)
find_file(SIMPLEINI_HEADER SimpleIni.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
configure_file(${SIMPLEINI_HEADER} ${WIN_INCLUDE}/SimpleIni.h COPYONLY)

# Module packages (.zip) need libarchive, which Debian does not build for MinGW.
find_package(Threads REQUIRED)
enable_testing()
configure_file(cmake/version_config.h.in ${CMAKE_BINARY_DIR}/generated/version_config.h @ONLY)

file(GLOB_RECURSE ALL_SRC CONFIGURE_DEPENDS src/*.cpp src/*.h)
set(CORE_SRC ${ALL_SRC})
list(FILTER CORE_SRC EXCLUDE REGEX "/ui/|/src/platform/|/src/app/(main|command_line)\\.(cpp|h)$")
file(GLOB_RECURSE PLATFORM_SRC CONFIGURE_DEPENDS src/platform/*.cpp src/platform/*.h)

set(WIN_CORE_EXCLUDE "/src/maintenance/zip_package\\.cpp$")

list(FILTER CORE_SRC EXCLUDE REGEX "${WIN_CORE_EXCLUDE}")
add_library(mervo_core STATIC ${CORE_SRC})
target_include_directories(mervo_core PUBLIC src ${CMAKE_BINARY_DIR}/generated)
target_include_directories(mervo_core SYSTEM PUBLIC ${WIN_INCLUDE})
target_compile_definitions(mervo_core PUBLIC SI_CONVERT_WIN32 SI_IMPLEMENTATION
  WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 UNICODE _UNICODE)
target_link_libraries(mervo_core PUBLIC Threads::Threads)

# The platform layer without its Qt parts (the single-instance socket is Qt's).
list(FILTER PLATFORM_SRC EXCLUDE REGEX "/single_instance\\.|/hidraw_controller\\.")
add_library(mervo_platform STATIC ${PLATFORM_SRC})
target_link_libraries(mervo_platform PUBLIC mervo_core setupapi hid user32 shell32 advapi32)

# GoogleTest from Debian's sources, built with this compiler.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The FSUIPC test server: a real Win32 peer for the IPC client's tests.
file(GLOB WIN_SERVER_SRC CONFIGURE_DEPENDS tools/win-test-server/*.cpp tools/win-test-server/*.h)
if(WIN_SERVER_SRC)
  # FSUIPC's log as the stand-in writes it.
  add_executable(win-test-server ${WIN_SERVER_SRC} tools/sim-standin/fsuipc_log.cpp)
  target_include_directories(win-test-server PRIVATE tools/sim-standin)
  target_link_libraries(win-test-server PRIVATE mervo_core mervo_platform)
endif()

# Tests that are Linux-only by nature (the stand-in, hidraw, local sockets, Lua, libarchive)
# say so in this list; their Windows counterparts live in tests/win/.
file(GLOB_RECURSE WIN_TEST_SRC CONFIGURE_DEPENDS tests/*.cpp tests/*.h)
list(FILTER WIN_TEST_SRC EXCLUDE REGEX "/ui/|/tests/support/qt/|/tests/journeys/|/tests/win-journeys/|/tests/fuzz/")
include(cmake/linux_only_tests.cmake)
foreach(pattern ${LINUX_ONLY_TESTS})
  list(FILTER WIN_TEST_SRC EXCLUDE REGEX "${pattern}")
endforeach()
add_executable(mervo_tests ${WIN_TEST_SRC})
target_include_directories(mervo_tests PRIVATE tests tools)
target_link_libraries(mervo_tests PRIVATE mervo_core mervo_platform gtest gtest_main)
target_compile_definitions(mervo_tests PRIVATE
  MERVO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
  MERVO_SHARE_DIR="${CMAKE_SOURCE_DIR}/share"
  MERVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
if(TARGET win-test-server)
  add_dependencies(mervo_tests win-test-server)
endif()
add_test(NAME core-win COMMAND mervo_tests)

# The Windows benchmarks (bench/*_win_bench.cpp), run under Wine by hand:
# cd build-win && xvfb-run -a wine ipc_win_bench.exe
file(GLOB WIN_BENCH_SRC CONFIGURE_DEPENDS bench/*_win_bench.cpp)
foreach(src ${WIN_BENCH_SRC})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE tools)
  target_link_libraries(${name} PRIVATE mervo_core mervo_platform)
  if(TARGET win-test-server)
    add_dependencies(${name} win-test-server)
  endif()
endforeach()
