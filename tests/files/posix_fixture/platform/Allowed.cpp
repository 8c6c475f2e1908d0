// The platform may include what it needs.
#include <unistd.h>
