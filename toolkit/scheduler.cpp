#include "toolkit/scheduler.h"
