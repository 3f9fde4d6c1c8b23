#include "toolkit/assets.h"
