// Placeholder until the fake drive lands.
#include "fakedrive.h"
