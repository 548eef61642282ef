#include "logger/visit/PortDiscovery.h"
