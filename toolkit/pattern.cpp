#include "toolkit/pattern.h"
