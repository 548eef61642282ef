#include "logger/visit/ComErrorDialogs.h"
