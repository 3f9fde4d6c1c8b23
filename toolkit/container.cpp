#include "toolkit/container.h"
