# Fails when a source file outside platform/ includes a POSIX header: every call to the system
# lives behind platform/, so that another system is one more folder. The tests, the fuzzers, the
# benchmarks and the tools (the interlock simulator, pseudo-terminals) are exempt: they drive the
# program from outside, as the system does.
#   cmake -DSOURCE_DIR=<tree> -P PosixHeaders.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
set(posix_headers
  "unistd\\.h" "fcntl\\.h" "signal\\.h" "csignal" "pwd\\.h" "grp\\.h" "poll\\.h" "termios\\.h"
  "dirent\\.h" "spawn\\.h" "pthread\\.h" "dlfcn\\.h" "netdb\\.h" "sched\\.h" "semaphore\\.h"
  "syslog\\.h" "utime\\.h" "glob\\.h" "fnmatch\\.h" "libgen\\.h" "strings\\.h" "wordexp\\.h"
  "pty\\.h" "utmp\\.h" "mqueue\\.h" "aio\\.h" "sys/[a-z_/]+\\.h" "linux/[a-z_/]+\\.h"
  "netinet/[a-z_/]+\\.h" "arpa/[a-z_/]+\\.h")
list(JOIN posix_headers "|" alternatives)
set(include_line "^[ \t]*#[ \t]*include[ \t]*<(${alternatives})>")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h"
     "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.c")
set(found "")
foreach(source IN LISTS sources)
  if(source MATCHES "^(platform|tests|fuzz|bench|tools|build[^/]*)/")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "${include_line}")
      string(APPEND found "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "POSIX headers outside platform/ (move the calls into platform/):${found}")
endif()
message(STATUS "no POSIX header outside platform/ (${SOURCE_DIR})")
