# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (POSIX threads),
# linked statically; programs run under Wine in an isolated /dev.
#
# For the window and the command-line program, THERMO_WINDOWS_QT names a
# static Qt 6 for this target (scripts/windows-qt.sh builds one); its tools
# (moc, rcc, uic) come from the host's Qt of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# THERMO_WINDOWS_SQLITE names a static SQLite for it (scripts/windows-sqlite.sh
# builds one from Debian's source), linked into the programs.
if(THERMO_WINDOWS_SQLITE)
  list(APPEND CMAKE_FIND_ROOT_PATH "${THERMO_WINDOWS_SQLITE}")
endif()
if(THERMO_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH "${THERMO_WINDOWS_QT}")
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
