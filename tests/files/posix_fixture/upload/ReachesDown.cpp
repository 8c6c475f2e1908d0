// A file of a library above the platform that reaches for the system itself.
#include <string>
  #  include <sys/stat.h>
